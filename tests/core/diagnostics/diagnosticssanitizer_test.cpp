#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include "core/diagnostics/diagnosticssanitizer.h"

using namespace qv;

namespace {

struct TextCase
{
    const char *label;
    QString input;
    QString expected;
};

class SanitizeText : public ::testing::TestWithParam<TextCase>
{
};

const QString pem = QStringLiteral(
    "-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA7\nx+y/z==\n-----END RSA PRIVATE KEY-----");

} // namespace

TEST_P(SanitizeText, AppliesTheRulesInOrder)
{
    EXPECT_EQ(DiagnosticsSanitizer::sanitizeText(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SanitizeText,
    ::testing::Values(
        TextCase{"PlainTextUntouched", "hotkey_all | keyCode=48", "hotkey_all | keyCode=48"},
        // Rule 1 takes the token, then rule 3 takes ": Bearer".
        TextCase{"AuthorizationBearer", "Authorization: Bearer abc.DEF-123 next",
                 "Authorization=[REDACTED_SECRET] [REDACTED_TOKEN] next"},
        TextCase{"EveryBearerInALine", "Bearer a1 then Bearer\tb2",
                 "Bearer [REDACTED_TOKEN] then Bearer\t[REDACTED_TOKEN]"},
        TextCase{"PasswordSeparatorCollapses", "password = hunter2 done", "password=[REDACTED_SECRET] done"},
        TextCase{"SecretWordKeepsItsCase", "API_KEY:xyz CLIENT_SECRET=abc",
                 "API_KEY=[REDACTED_SECRET] CLIENT_SECRET=[REDACTED_SECRET]"},
        TextCase{"Jwt", "id eyJhbGciOi.eyJzdWIiOi.sig_-1 end", "id [REDACTED_JWT] end"},
        TextCase{"CookieAndSession", "Cookie: sid=abc; session=xyz",
                 "Cookie=[REDACTED_SESSION] session=[REDACTED_SESSION]"},
        TextCase{"PemBlockSpanningLines", "before\n" + pem + "\nafter", "before\n[REDACTED_PEM]\nafter"},
        TextCase{"TwoPemBlocksKeepWhatLiesBetween", pem + " keep " + pem,
                 "[REDACTED_PEM] keep [REDACTED_PEM]"},
        TextCase{"KeyLikeWordAfterABlank", "use sk-abcdefgh12 now", "use [REDACTED_KEY] now"},
        TextCase{"KeyLikeWordAfterPunctuation", "x_tok_12345678", "x_[REDACTED_KEY]"},
        TextCase{"KeyLikeWordInsideAnIdentifierIsKept", "mysk-abcdefgh12 disk-abcdefgh12",
                 "mysk-abcdefgh12 disk-abcdefgh12"},
        TextCase{"KeyLikeWordTooShortIsKept", "pk_1234567", "pk_1234567"},
        // Fault: one unpaired surrogate made the engine match nothing, so the whole text passed as it was.
        TextCase{"LoneSurrogateDoesNotShieldTheText",
                 QStringLiteral("token: abc ") + QChar(0xD800) + QChar(0xDC00) + QChar(0xDC00),
                 QStringLiteral("token=[REDACTED_SECRET] ") + QChar(0xD800) + QChar(0xDC00) + QChar(0xFFFD)}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(SanitizeKeys, SensitiveWordsAnywhereInTheKeyIgnoringCase)
{
    const std::pair<const char *, bool> cases[] = {
        {"cookieJar", true},
        {"author", true},
        {"X-API_KEY", true},
        {"deviceInstance_ID", true},
        {"sessionCount", true},
        {"LicenseHolder", true},
        {"keychainItem", true},
        {"maskSensitiveClipboard", false},
        {"launchAtLogin", false},
        {"popupEdge", false},
        {"", false},
    };
    for (const auto &[key, sensitive] : cases)
        EXPECT_EQ(DiagnosticsSanitizer::isSensitiveKey(QString::fromLatin1(key)), sensitive) << key;
}

TEST(SanitizeValues, BlanksSensitiveKeysByKindAndWalksEverythingElse)
{
    const auto input = QJsonDocument::fromJson(R"({
        "cookieJar": {"a": 1}, "authors": ["x"], "secretCount": 5, "apikey": true, "token": "t",
        "list": [{"refresh_token": "r", "n": 1, "inner": ["password=x", null]}, "session: s", 3, false],
        "note": "Bearer zzz", "count": 2
    })")
                           .object();
    const auto expected = QJsonDocument::fromJson(R"({
        "cookieJar": "[REDACTED_OBJECT]", "authors": "[REDACTED_ARRAY]", "secretCount": "[REDACTED]",
        "apikey": "[REDACTED]", "token": "[REDACTED]",
        "list": [{"refresh_token": "[REDACTED]", "n": 1, "inner": ["password=[REDACTED_SECRET]", null]},
                 "session=[REDACTED_SESSION]", 3, false],
        "note": "Bearer [REDACTED_TOKEN]", "count": 2
    })")
                              .object();
    ASSERT_FALSE(input.isEmpty());
    EXPECT_EQ(DiagnosticsSanitizer::sanitizeDictionary(input), expected);
    EXPECT_EQ(DiagnosticsSanitizer::sanitizeValue(QJsonArray{QStringLiteral("token=1"), 7}),
              (QJsonArray{QStringLiteral("token=[REDACTED_SECRET]"), 7}));
}

// A whole 2 MiB log: secrets at both ends are found, and a private-key header that never ends
// (so the lazy block match scans to the end of the text) neither hides the rest nor runs away.
TEST(SanitizeLargeText, TwoMebibyteLogWithAnUnterminatedKeyBlock)
{
    const QString line =
        QStringLiteral("[2023-11-14T22:13:20.123Z] clipboard_change | type=text, pending=1\n");
    QString text = QStringLiteral("password: first\n-----BEGIN PRIVATE KEY-----\n");
    while (text.size() < 2 * 1024 * 1024)
        text += line;
    text += QStringLiteral("Authorization: Bearer last");

    const QString out = DiagnosticsSanitizer::sanitizeText(text);
    EXPECT_TRUE(out.startsWith(QStringLiteral("password=[REDACTED_SECRET]\n-----BEGIN PRIVATE KEY-----\n")));
    EXPECT_TRUE(out.endsWith(QStringLiteral("Authorization=[REDACTED_SECRET] [REDACTED_TOKEN]")));
    EXPECT_EQ(out.count(QStringLiteral("clipboard_change")), text.count(QStringLiteral("clipboard_change")));
}
