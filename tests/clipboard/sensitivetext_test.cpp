#include <QRegularExpression>

#include <gtest/gtest.h>

#include "clipboard/clipboardmanager.h"
#include "printers.h"

namespace qv {
namespace {

struct ClassifierCase
{
    const char *name;
    QString text;
    bool sensitive;
};

class SensitiveTextClassifier : public ::testing::TestWithParam<ClassifierCase>
{
};

TEST_P(SensitiveTextClassifier, Classifies)
{
    EXPECT_EQ(ClipboardManager::isSensitiveText(GetParam().text), GetParam().sensitive) << GetParam().name;
}

const QString twenty = QStringLiteral("abcdefghij0123456789");

INSTANTIATE_TEST_SUITE_P(
    Boundaries, SensitiveTextClassifier,
    ::testing::Values(
        ClassifierCase{"six digits", QStringLiteral("123456"), true},
        ClassifierCase{"three digits", QStringLiteral("123"), false},
        ClassifierCase{"nine digits are neither a code nor a card", QStringLiteral("123456789"), false},
        ClassifierCase{"spaced card number", QStringLiteral("4111 1111 1111 1111"), true},
        ClassifierCase{"hyphenated card number", QStringLiteral("4111-1111-1111-1111"), true},
        ClassifierCase{"web token", QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl"),
                       true},
        ClassifierCase{"Bearer and 20", QStringLiteral("bEaReR  ") + twenty, true},
        ClassifierCase{"Bearer and 19 still has the keyword", QStringLiteral("Bearer ") + twenty.left(19),
                       true},
        ClassifierCase{"key prefix and 8 then free text", QStringLiteral("sk-abcd1234 is the key"), true},
        ClassifierCase{"key prefix and 7", QStringLiteral("sk-abcd123"), false},
        ClassifierCase{"other prefix and 7", QStringLiteral("tok_abc1234 here"), false},
        ClassifierCase{"64 hex digits",
                       QString(64, QLatin1Char('a')).replace(0, 10, QStringLiteral("0123456789")), true},
        ClassifierCase{"63 hex digits fall to the base64 rule", QString(63, QLatin1Char('f')), true},
        ClassifierCase{"40 characters with a space",
                       QStringLiteral("abcdefghij abcdefghijabcdefghijabcdefghi"), false},
        ClassifierCase{"39 base64 characters", QString(39, QLatin1Char('Q')), false},
        ClassifierCase{"40 base64 characters", QString(40, QLatin1Char('Q')), true},
        ClassifierCase{"hotpot contains otp", QStringLiteral("hotpot"), true},
        ClassifierCase{"sessions contains session", QStringLiteral("sessions"), true},
        ClassifierCase{"keyword in capitals", QStringLiteral("Your PASSWORD expires"), true},
        ClassifierCase{"Chinese keyword", QStringLiteral("你的验证码是"), true},
        ClassifierCase{"white space only", QStringLiteral(" \t\n "), false},
        ClassifierCase{"empty", QString(), false},
        ClassifierCase{"surrounding white space is ignored", QStringLiteral("\n  123456 \t"), true},
        ClassifierCase{"ordinary sentence", QStringLiteral("See you at the station at noon"), false}),
    [](const auto &info) {
        return QString::fromLatin1(info.param.name).replace(QRegularExpression("\\W"), "_").toStdString();
    });

// Where hand-written matching could part from the Unicode-aware expressions it replaced: other
// scripts' digits (also outside the BMP), separators other than U+0020, characters whose lower case
// is ASCII or longer than themselves, and text that ends in a lone surrogate.
INSTANTIATE_TEST_SUITE_P(
    Unicode, SensitiveTextClassifier,
    ::testing::Values(
        ClassifierCase{"Arabic-Indic code", QStringLiteral("١٢٣٤٥٦"), true},
        ClassifierCase{"mathematical digits outside the BMP count once each", QStringLiteral("𝟏𝟐𝟑𝟒𝟓𝟔𝟕𝟖"),
                       true},
        ClassifierCase{"nine mathematical digits", QStringLiteral("𝟏𝟐𝟑𝟒𝟓𝟔𝟕𝟖𝟗"), false},
        ClassifierCase{"superscript digits are not decimal digits", QStringLiteral("¹²³⁴⁵"), false},
        ClassifierCase{"card number starting with a hyphen", QStringLiteral("-4111111111111111"), false},
        ClassifierCase{"card number ending with hyphens", QStringLiteral("4111111111111111--"), true},
        ClassifierCase{"twenty digits", QString(20, QLatin1Char('4')).insert(4, QLatin1Char(' ')), false},
        ClassifierCase{"Kelvin sign lower-cases to k", QStringLiteral("to\u212Aen"), true},
        ClassifierCase{"dotted capital I does not spell license", QStringLiteral("L\u0130CENSE"), false},
        ClassifierCase{"web token needs a third segment",
                       QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0."), false},
        ClassifierCase{"web token segments are case-sensitive",
                       QStringLiteral("EYJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln"), false},
        ClassifierCase{"40 base64 characters after a non-ASCII one",
                       QStringLiteral("é") + QString(40, QLatin1Char('Q')), false},
        ClassifierCase{"the second character of a Chinese keyword alone", QStringLiteral("号码是码"), false},
        ClassifierCase{"key prefix then a lone surrogate", QStringLiteral("sk-abcd1234") + QChar(0xD800),
                       true},
        ClassifierCase{"web token then a lone surrogate",
                       QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln") + QChar(0xDC00), true},
        ClassifierCase{"keyword then a lone surrogate", QStringLiteral("otp") + QChar(0xDBFF), true},
        ClassifierCase{"code then a lone surrogate is no longer a code",
                       QStringLiteral("123456") + QChar(0xD800), false}),
    [](const auto &info) {
        return QString::fromLatin1(info.param.name).replace(QRegularExpression("\\W"), "_").toStdString();
    });

struct MaskCase
{
    const char *name;
    QString text;
    QString mask;
};

class SensitiveTextMask : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(SensitiveTextMask, Masks)
{
    EXPECT_EQ(ClipboardManager::maskedText(GetParam().text), GetParam().mask) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Graphemes, SensitiveTextMask,
    ::testing::Values(
        MaskCase{"code", QStringLiteral("123456"), QStringLiteral("••••••")},
        MaskCase{"card", QStringLiteral("4111 1111 1111 1234"), QStringLiteral("411•••234")},
        MaskCase{"nine characters", QStringLiteral("password1"), QStringLiteral("pas•••rd1")},
        MaskCase{"eight characters", QStringLiteral("password"), QStringLiteral("••••••")},
        MaskCase{"nine graphemes with an emoji", QStringLiteral("🔑secret12"), QStringLiteral("🔑se•••t12")},
        MaskCase{"eight graphemes with an emoji", QStringLiteral("🔑secret1"), QStringLiteral("••••••")},
        MaskCase{"emoji clusters at both edges stay whole",
                 QStringLiteral("👨‍👩‍👧ab token xy👍🏽"),
                 QStringLiteral("👨‍👩‍👧ab•••xy👍🏽")},
        MaskCase{"trimmed before masking", QStringLiteral("  password1\n"), QStringLiteral("pas•••rd1")},
        MaskCase{"not sensitive comes back untouched", QStringLiteral("  hello  "),
                 QStringLiteral("  hello  ")}),
    [](const auto &info) {
        return QString::fromLatin1(info.param.name).replace(QRegularExpression("\\W"), "_").toStdString();
    });

// Long input must neither exhaust the stack nor backtrack without end.
TEST(SensitiveTextLongInput, HundredThousandCharactersAreClassified)
{
    const int n = 100000;
    EXPECT_TRUE(ClipboardManager::isSensitiveText(QString(n, QLatin1Char('a'))));
    EXPECT_TRUE(ClipboardManager::isSensitiveText(QString(n, QLatin1Char('7'))));
    EXPECT_FALSE(ClipboardManager::isSensitiveText(QStringLiteral("1 ").repeated(n / 2)));
    EXPECT_FALSE(ClipboardManager::isSensitiveText(QStringLiteral("lorem ipsum ").repeated(n / 12)));
    EXPECT_TRUE(ClipboardManager::isSensitiveText(QStringLiteral("lorem ipsum ").repeated(n / 12) + "otp"));
    EXPECT_EQ(ClipboardManager::maskedText(QString(n, QLatin1Char('a'))), QStringLiteral("aaa•••aaa"));
}

} // namespace
} // namespace qv
