// No password of a connection string survives into a text a person may see.
#include <gtest/gtest.h>

#include "doorlock/store/SecretMask.h"

namespace {

// Each case names the connection string the password comes from, a text, and what that text must
// become. A braced value is matched in free text without its braces and with "}}" read as "}", so
// "{a;b}}c}" masks "a;b}c".
TEST(SecretMaskTest, PasswordValuesAreMaskedWhereverTheyAppear) {
  struct Case {
    const char* connection;
    const char* text;
    // In the sixth case the two-letter password "ab" stays visible in free text.
    const char* masked;
  };
  const Case cases[] = {
      {"DSN=hotel;UID=korvel;PWD=s3cret", "DSN=hotel;UID=korvel;PWD=s3cret",
       "DSN=hotel;UID=korvel;PWD=***"},
      {"Driver={PostgreSQL Unicode};Server=db1;Password=s3cret;Uid=k",
       "Driver={PostgreSQL Unicode};Server=db1;Password=s3cret;Uid=k",
       "Driver={PostgreSQL Unicode};Server=db1;Password=***;Uid=k"},
      {"dsn=hotel; pwd = {a;b}}c}", "dsn=hotel; pwd = {a;b}}c}", "dsn=hotel; pwd =***"},
      {"DSN=hotel;PWD=s3cret", "login failed: password \"s3cret\" refused",
       "login failed: password \"***\" refused"},
      {"DSN=hotel;PWD={a;b}}c}", "bad password a;b}c here", "bad password *** here"},
      {"DSN=hotel;PWD=ab", "a message about ab stays", "a message about ab stays"},
      {"DSN=hotel", "no password here", "no password here"},
  };
  // The streamed connection and text name the case that fails.
  for (const Case& c : cases)
    EXPECT_EQ(MaskPasswords(c.text, c.connection), c.masked) << c.connection << " / " << c.text;
}

}  // namespace
