/*
 * Tests the host's password dialogs against an Option.ini written into the fixture's temporary
 * folder. The prompt compares a trimmed entry with the stored password, and its first correct
 * entry rewrites a plain stored password as an argon2id hash. The change dialog stores a new hash
 * only when both trimmed entries agree. Each test checks the messages the fixture's sink captured,
 * and by reloading the file into a fresh TSysOption. The last two tests cover the full stop added
 * to error texts and the about box's caption.
 */
#include <filesystem>

#include "WindowsTestSupport.h"
#include "host/AboutBox.h"
#include "host/ErrorBox.h"
#include "host/PasswordChange.h"
#include "host/PasswordPrompt.h"

namespace korvel_test {
namespace {

// Expected message boxes; the fixture compares them with captured ones field by field: text,
// caption and icon.
const TMessage kWrongPassword{"密码错误 ！", "提示", TMessageIcon::Error};
const TMessage kMismatch{"您两次输入的密码不一致，请重新输入！", "提示", TMessageIcon::Error};
const TMessage kChanged{"管理员密码更改成功！", "提示", TMessageIcon::Information};

using PasswordDialogsTest = WindowsTest;

TEST_F(PasswordDialogsTest, PromptTakesTheTrimmedEntryAndRefusesAnyOther) {
  UseOptions("[SysOption]\r\nPassword=secret\r\n");
  const TPasswordPrompt prompt;
  // Case differs here and an inner blank is kept in the next entry, so both are refused, each
  // refusal adding one wrong-password box.
  EXPECT_FALSE(prompt.btnOKClick("Secret"));
  EXPECT_FALSE(prompt.btnOKClick("secre t"));
  EXPECT_EQ(messages_, (std::vector<TMessage>{kWrongPassword, kWrongPassword}));
  // Only leading and trailing blanks and tabs are trimmed; a success adds no message, so the count
  // stays at two.
  EXPECT_TRUE(prompt.btnOKClick(" \tsecret  "));
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(PasswordDialogsTest, APlainStoredPasswordIsReplacedByItsHashAtTheFirstCorrectEntry) {
  UseOptions("[SysOption]\r\nPassword=secret\r\nDoorlockPortNo=1234\r\n");
  const std::string plain = ReadBytes(OptionFile());
  const TPasswordPrompt prompt;
  EXPECT_FALSE(prompt.btnOKClick("Secret"));
  // A refused entry leaves the file byte for byte as it was.
  EXPECT_EQ(ReadBytes(OptionFile()), plain);
  EXPECT_TRUE(prompt.btnOKClick(" secret "));

  const std::string ini = ReadBytes(OptionFile());
  // After the correct entry the plain text is gone, while the other key survives the rewrite.
  EXPECT_EQ(ini.find("secret"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Password=$argon2id$"), std::string::npos) << ini;
  EXPECT_NE(ini.find("DoorlockPortNo=1234"), std::string::npos) << ini;
  // A fresh object reading the saved file shows the stored hash itself still checks the password
  // case-sensitively.
  TSysOption reloaded(OptionFile());
  reloaded.Load();
  EXPECT_TRUE(reloaded.PasswordMatches("secret"));
  EXPECT_FALSE(reloaded.PasswordMatches("Secret"));
}

TEST_F(PasswordDialogsTest, DifferentEntriesAreRefusedAndNothingIsStored) {
  EXPECT_FALSE(TPasswordChange().btnOKClick("abc", "abd"));
  EXPECT_EQ(messages_, std::vector<TMessage>{kMismatch});
  // With unequal entries no file is created, and the in-memory options keep the initial admin
  // password.
  EXPECT_FALSE(std::filesystem::exists(OptionFile()));
  EXPECT_TRUE(options_.PasswordMatches(InitialAdminPassword()));
}

TEST_F(PasswordDialogsTest, NewPasswordIsSavedAsAHashAndReplacesTheOldOne) {
  UseOptions("[SysOption]\r\nPassword=old\r\nDoorlockPortNo=1234\r\n");
  // Both entries trim to "new pass", so they count as equal; the in-memory options and a new
  // prompt see the change without a reload.
  EXPECT_TRUE(TPasswordChange().btnOKClick(" new pass ", "new pass\t"));
  EXPECT_EQ(messages_, std::vector<TMessage>{kChanged});

  const std::string ini = ReadBytes(OptionFile());
  EXPECT_EQ(ini.find("new pass"), std::string::npos) << ini;
  EXPECT_NE(ini.find("DoorlockPortNo=1234"), std::string::npos) << ini;
  TSysOption reloaded(OptionFile());
  reloaded.Load();
  EXPECT_TRUE(reloaded.PasswordMatches("new pass"));
  EXPECT_FALSE(reloaded.PasswordMatches("old"));
  EXPECT_FALSE(options_.PasswordMatches("old"));
  EXPECT_TRUE(TPasswordPrompt().btnOKClick("  new pass"));
}

TEST_F(PasswordDialogsTest, TwoEmptyEntriesMakeTheBlankEntryThePassword) {
  // An empty entry and a single blank both trim to empty, so empty text becomes the password and
  // any all-blank entry then matches.
  EXPECT_TRUE(TPasswordChange().btnOKClick("", " "));
  EXPECT_TRUE(TPasswordPrompt().btnOKClick("   "));
  EXPECT_FALSE(TPasswordPrompt().btnOKClick(InitialAdminPassword()));
}

TEST_F(PasswordDialogsTest, AFailedSaveRaisesNamingTheFileAndSaysNoSuccess) {
  // Its folder does not exist, so the save cannot open the file; the error must name Option.ini
  // and no success box may appear.
  TSysOption unwritable(dir_.Path() + "/missing/Option.ini");
  TProgramWide unwritable_set(SysOption, &unwritable);
  try {
    TPasswordChange().btnOKClick("x", "x");
    ADD_FAILURE() << "the save did not fail";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("Option.ini"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PasswordDialogsTest, ErrorTextsEndWithAFullStop) {
  // A full stop is added only where the text lacks one; a trailing ideographic full stop counts as
  // one, and empty text stays empty.
  const std::vector<std::pair<std::string, std::string>> cases = {{"Port in use", "Port in use."},
                                                                  {"Port in use.", "Port in use."},
                                                                  {"端口被占用。", "端口被占用。"},
                                                                  {"端口被占用", "端口被占用."},
                                                                  {"", ""}};
  for (const auto& [text, shown] : cases)
    EXPECT_EQ(ErrorMessageText(std::runtime_error(text)), shown) << text;
}

// The caption prefixes the name given to the constructor; the title is that name alone.
TEST(AboutBoxTest, CaptionAndTitleNameTheInterface) {
  const TAboutBox about("澜桥Vexa公安接口");
  EXPECT_EQ(about.Caption(), "关于 澜桥Vexa公安接口");
  EXPECT_EQ(about.AppTitle(), "澜桥Vexa公安接口");
}

}  // namespace
}  // namespace korvel_test
