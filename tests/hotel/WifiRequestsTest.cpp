// The gateway's request paths, the reading of its answers, the plans' lines
// for the check-in dialog and where the settings send the requests.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/SettingsStore.h"
#include "hotel/WifiRequests.h"
#include "support/MemorySettingsStore.h"

namespace zy {
namespace {

// SubstituteTemplate replaces $1$ to $5$ with the matching value, percent-encoded. Any other text
// between two "$" is dropped, and a missing value gives empty text.
TEST(WifiTemplate, SubstitutesEncodedValues) {
  struct Case {
    std::string_view pattern;
    std::vector<std::string> values;
    std::string expected;
  };
  const Case cases[] = {
      {"a=$1$&b=$1$", {"pw"}, "a=pw&b=pw"},               // $1$ twice
      {"a=$1$$x$b", {"pw"}, "a=pwb"},                     // other text between "$" goes
      {"a=$6$b", {"1", "2", "3", "4", "5", "6"}, "a=b"},  // only 1 to 5
      {"a=$$b", {"pw"}, "a=b"},                           // nothing between
      {"cost $5", {"pw"}, "cost $5"},                     // lone "$" stays
      {"x=$1$&y=$", {"pw"}, "x=pw&y=$"},                  // lone "$" after a place
      {"p=$1$", {"p&w=1"}, "p=p%26w%3D1"},                // "&" does not cut it
      {"p=$1$", {"a b+c"}, "p=a%20b%2Bc"},                // blanks and plus
      {"n=$1$", {"\xF9"}, "n=%F9"},                       // "ù" as its own byte
      {"n=$1$", {"caf\xC3\xA9"}, "n=caf%C3%A9"},          // UTF-8 bytes pass too
      {"n=$1$", {"A-z_0.9~"}, "n=A-z_0.9~"},              // unreserved stay
      {"n=$1$", {"%41"}, "n=%2541"},                      // "%" itself encoded
      {"u=$2$", {"pw"}, "u="},                            // no value 2: empty
      {"u=$4$|$3$|$2$|$1$", {"a", "b", "c", "d"}, "u=d|c|b|a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern));
    std::vector<std::string_view> v(c.values.begin(), c.values.end());
    std::string got;
    // The values are passed as a braced list of the row's own length. Each row must therefore have
    // 1, 4 or 6 values, and the default branch reads six.
    switch (v.size()) {
      case 1:
        got = SubstituteTemplate(c.pattern, {v[0]});
        break;
      case 4:
        got = SubstituteTemplate(c.pattern, {v[0], v[1], v[2], v[3]});
        break;
      default:
        got = SubstituteTemplate(c.pattern, {v[0], v[1], v[2], v[3], v[4], v[5]});
        break;
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST(WifiTemplate, DecodingGivesEveryByteBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // All 256 byte values survive encoding and then decoding, NUL included, because std::string
  // keeps its length.
  EXPECT_EQ(PercentDecode(PercentEncode(all)), all);
}

TEST(WifiTemplate, TracesMaskThePassword) {
  // The values follow the add template's order, as the expected path shows: password, creator,
  // plan name, user id. Only the password is replaced by ***, and the others are encoded as in a
  // real path.
  const std::string masked = MaskedPath(kWifiAddTemplate, {"s3cr&t", "ruvov", "Day pass", "101"});
  EXPECT_EQ(masked,
            "/api/?op=account_add&api_password=***&creator=ruvov&plan_name=Day%20pass&userid=101");
}

// Record builds "record_n = id|price|", then ignored filler fields each ending in "|", then the
// name. With the default 15 fillers the name follows the 17th bar, and fewer fillers, such as 5,
// make the record too short.
std::string Record(int n, const std::string& id, const std::string& price, const std::string& name,
                   int ignored = 15) {
  std::string r = "record_" + std::to_string(n) + " = " + id + "|" + price + "|";
  for (int i = 0; i < ignored; ++i) r += "f" + std::to_string(i) + "|";
  return r + name;
}

// ParsePlans reads each line on its own and skips any record it cannot use. Price digits beyond
// two decimals are cut, so 2.999 gives 299. Ids must fit signed 32 bits: -1 is kept and 4294967296
// is skipped. A price of 99999999 is skipped because 9999999900 cents exceed 2147483647.
TEST(WifiPlans, ReadsRecordsWithinTheirLines) {
  struct Case {
    const char* what;
    std::string answer;
    std::vector<CPrototypeEntry> expected;
  };
  const Case cases[] = {
      {"two records",
       "result = ok\n" + Record(0, "12", "5.00", "Giornaliero") + "\n" +
           Record(1, "13", "25", "Settimanale") + "\n",
       {{12, "Giornaliero", 500}, {13, "Settimanale", 2500}}},
      {"CRLF lines",
       "result = ok\r\n" + Record(0, "12", "4.5", "Day") + "\r\n",
       {{12, "Day", 450}}},
      {"last line without a line end", Record(0, "7", "1.99", "Ora"), {{7, "Ora", 199}}},
      {"0.29 exactly", Record(0, "1", "0.29", "a") + "\n", {{1, "a", 29}}},
      {"0.57 exactly", Record(0, "1", "0.57", "a") + "\n", {{1, "a", 57}}},
      {"third decimal cut", Record(0, "1", "2.999", "a") + "\n", {{1, "a", 299}}},
      {"blanks after =", "record_0 =  \t 9|3|" + std::string(15, '|') + "n\n", {{9, "n", 300}}},
      {"several =", "record_0 === 9|3|" + std::string(15, '|') + "n\n", {{9, "n", 300}}},
      {"short record skipped, next kept",
       Record(0, "1", "1", "short", 5) + "\n" + Record(1, "2", "2", "ok") + "\n",
       {{2, "ok", 200}}},
      {"short record does not borrow the next line",
       "record_0 = 1|1|a|b\n|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q\n",
       {}},
      {"bad id skipped", Record(0, "x1", "1", "a") + "\n", {}},
      {"bad price skipped",
       Record(0, "1", "1,50", "a") + "\n" + Record(1, "2", "-1", "b") + "\n",
       {}},
      {"price beyond 32 bits skipped", Record(0, "1", "99999999", "a") + "\n", {}},
      {"id beyond 32 bits skipped", Record(0, "4294967296", "1", "a") + "\n", {}},
      {"negative id kept", Record(0, "-1", "1", "none") + "\n", {{-1, "none", 100}}},
      {"empty name skipped", Record(0, "1", "1", "") + "\n", {}},
      {"name keeps its bars and bytes",
       Record(0, "3", "1", "caf\xE9 | bar") + "\n",
       {{3, "caf\xE9 | bar", 100}}},
      {"no = in the line", "record_0 1|2\n", {}},
      {"empty answer", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParsePlans(c.answer), c.expected);
  }
}

TEST(WifiPlans, PricesAsText) {
  struct Case {
    std::string_view text;
    std::optional<int32_t> cents;
  };
  // Digits are required before the point, while digits after it are optional. 21474836.47 is the
  // largest value that fits, as int32 max in cents, and one cent more is refused. Commas,
  // exponents, signs and trailing text are refused too.
  const Case cases[] = {
      {"0.29", 29},
      {"4.5", 450},
      {"4.50", 450},
      {"10", 1000},
      {"0", 0},
      {"1.", 100},
      {"21474836.47", std::numeric_limits<int32_t>::max()},
      {"", {}},
      {".5", {}},
      {"21474836.48", {}},
      {"1,5", {}},
      {"1e2", {}},
      {"-1", {}},
      {"4.5x", {}},
      {"1.2.3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(ParsePriceCents(c.text), c.cents);
  }
}

// The prices read the same whatever the process's number format: the
// Italian one (decimal comma) is built into a throw-away folder.
TEST(WifiPlans, PricesIgnoreTheItalianLocale) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zy-locale-XXXXXX").string();
  // mkdtemp fills in the XXXXXX inside pattern's own buffer, so pattern names the created folder
  // afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string folder = pattern;
  const std::string make = "localedef -i it_IT -f UTF-8 " + folder + "/it_IT.UTF-8 >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) {
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "the Italian locale cannot be built here";
  }
  const char* oldPath = getenv("LOCPATH");
  // LOCPATH makes setlocale look for it_IT.UTF-8 in the folder where localedef just built it.
  setenv("LOCPATH", folder.c_str(), 1);
  ASSERT_NE(setlocale(LC_ALL, "it_IT.UTF-8"), nullptr);
  char shown[16];
  std::snprintf(shown, sizeof shown, "%.1f", 4.5);
  // The decimal comma proves the locale is in force before ParsePlans runs.
  EXPECT_STREQ(shown, "4,5");  // the locale is in force
  const auto plans = ParsePlans(Record(0, "1", "4.5", "a") + "\n" + Record(1, "2", "0.29", "b"));
  // The C locale and the old LOCPATH are restored before the comparison, so later tests run as
  // before.
  setlocale(LC_ALL, "C");
  if (oldPath) {
    setenv("LOCPATH", oldPath, 1);
  } else {
    unsetenv("LOCPATH");
  }
  std::filesystem::remove_all(folder);
  const std::vector<CPrototypeEntry> expected = {{1, "a", 450}, {2, "b", 29}};
  EXPECT_EQ(plans, expected);
}

TEST(WifiAccountAnswer, PasswordStopsAtTheLineEnd) {
  struct Case {
    const char* what;
    std::string answer;
    std::optional<std::string> password;
  };
  // Only the "passwords = " value of an answer whose result is ok is taken, cut at LF or CRLF. An
  // empty value, a missing key or an embedded NUL gives nullopt.
  const Case cases[] = {
      {"LF", "result = ok\nuserid = 101\npasswords = ab-12\n", "ab-12"},
      {"CRLF", "result = ok\r\npasswords = ab-12\r\n", "ab-12"},
      {"at the end", "result = ok\npasswords = xyz", "xyz"},
      {"lines after it", "result = ok\npasswords = p1\nexpires = never\n", "p1"},
      {"blank inside", "result = ok\npasswords = a b\n", "a b"},
      {"empty", "result = ok\npasswords = \n", {}},
      {"empty at the end", "result = ok\npasswords = ", {}},
      {"no passwords", "result = ok\nuserid = 101\n", {}},
      {"error", "result = error\npasswords = p1\n", {}},
      {"NUL inside", std::string("result = ok\npasswords = a\0b\n", 28), {}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseAccountPassword(c.answer), c.password);
  }
}

TEST(WifiAccountAnswer, CredentialsMustFitTheRoomRecord) {
  // user, NUL, password, NUL, code, NUL
  EXPECT_TRUE(CredentialsFit("101", std::string(255 - 3 - 2 - 3, 'p'), 90));
  EXPECT_FALSE(CredentialsFit("101", std::string(255 - 3 - 2 - 3 + 1, 'p'), 90));
  EXPECT_FALSE(CredentialsFit("101", std::string(252, 'p'), 91));
}

TEST(WifiPlans, DisplayLines) {
  struct Case {
    int32_t cents;
    std::string_view name;
    std::string cp1252;
  };
  // The amount is shown as units, a comma and two cent digits, with no thousands separator. A
  // negative amount keeps its sign before the units, as in -0,50.
  const Case cases[] = {
      {500, "Giornaliero", "\x80 5,00 - Giornaliero"},
      {7, "x", "\x80 0,07 - x"},
      {123456, "caf\xE9", "\x80 1234,56 - caf\xE9"},
      {-50, "credit", "\x80 -0,50 - credit"},
      {0, "", "\x80 0,00 - "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlanDisplayLine(c.cents, c.name), c.cp1252);
  }
  // The UTF-8 variant gives the same line, with the leading symbol and the name's byte 0xE9
  // written as multi-byte sequences.
  EXPECT_EQ(PlanDisplayLineUtf8(2500, "caf\xE9"), "\xE2\x82\xAC 25,00 - caf\xC3\xA9");
}

TEST(WifiConfig, SettingsChooseTheEndpoint) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string_view, std::string>> settings;
    int mode;
    bool https;
    std::string host;
    int port;
  };
  // Mode comes from the enable setting: 1 is LAN, 2 is WAN, and anything else is 0. LAN uses plain
  // HTTP to lanHost, by default hotspot.local on port 80, and ignores the IP address. WAN uses
  // HTTPS to the IP address on port 443 by default. An out-of-range port falls back to the
  // default, and a WAN without an address gets an empty host.
  const Case cases[] = {
      {"nothing stored", {}, 0, false, "hotspot.local", 80},
      {"LAN",
       {{kSettingWifiEnable, "1"}, {kSettingWifiIpAddress, "10.0.0.9"}},
       1,
       false,
       "hotspot.local",
       80},
      {"LAN with host and port",
       {{kSettingWifiEnable, "1"}, {kSettingWifiLanHost, "127.0.0.1"}, {kSettingWifiPort, "8080"}},
       1,
       false,
       "127.0.0.1",
       8080},
      {"WAN",
       {{kSettingWifiEnable, "2"}, {kSettingWifiIpAddress, "192.168.10.20"}},
       2,
       true,
       "192.168.10.20",
       443},
      {"WAN with port",
       {{kSettingWifiEnable, "2"}, {kSettingWifiIpAddress, "1.2.3.4"}, {kSettingWifiPort, "8443"}},
       2,
       true,
       "1.2.3.4",
       8443},
      {"unusable port", {{kSettingWifiEnable, "2"}, {kSettingWifiPort, "70000"}}, 2, true, "", 443},
      {"mode 3 is off", {{kSettingWifiEnable, "3"}}, 0, false, "hotspot.local", 80},
      {"address cut at 24",
       {{kSettingWifiEnable, "2"}, {kSettingWifiIpAddress, std::string(30, 'a')}},
       2,
       true,
       std::string(24, 'a'),
       443},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets a fresh store, so no setting carries over from one row to the next.
    MemorySettingsStore store;
    for (const auto& [name, value] : c.settings) {
      ASSERT_TRUE(WriteSetting(store, name, value).ok());
    }
    const WifiConfig config = ReadWifiConfig(store);
    EXPECT_EQ(config.mode, c.mode);
    const HttpEndpoint e = config.Endpoint();
    EXPECT_EQ(e.https, c.https);
    EXPECT_EQ(e.host, c.host);
    EXPECT_EQ(e.port, c.port);
  }
}

TEST(WifiConfig, GatewaySettingsAreMachineWide) {
  for (std::string_view name : {kSettingWifiEnable, kSettingWifiIpAddress, kSettingWifiPassword,
                                kSettingWifiLanHost, kSettingWifiPort}) {
    // Every gateway setting is expected under the machine root rather than a per-user one.
    EXPECT_EQ(SettingRoot(name), SettingsRoot::Machine) << name;
  }
}

}  // namespace
}  // namespace zy
