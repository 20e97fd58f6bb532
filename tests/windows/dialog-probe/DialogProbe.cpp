// A Windows program that the Wine dialog test drives from outside
// (scripts/test-win32-dialogs.sh): the interface host's own start-up and shutdown around
// one dialog in place of the main window. Usage: win32-dialog-probe DIALOG DIR
//   setting:       the door-lock settings dialog, opened through the RF driver's
//                  ShowSettings as the Options command does
//   doorlock-test: the door-lock test dialog, with the RF driver on the port Option.ini names
//   member-test:   the member-card test dialog over a back end that writes each call it
//                  gets to DIR/calls.txt
// DIR holds Option.ini, Client.mdb and the daily log, as for KorvelDoorlock.exe --dir.
// Once the dialog is on screen, DIR/font.txt gets its font's face and whether it draws
// Chinese, itself or through the faces linked to it ("chinese" or "no-chinese").
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/InterfaceHost.h"
#include "doorlock/MyDoorLockUnit.h"
#include "doorlock/win32/Win32DoorlockForms.h"
#include "host/ModeOperations.h"
#include "host/win32/Win32Font.h"
#include "host/win32/Win32MessageSink.h"
#include "member/win32/Win32MemberForms.h"

namespace {

// Shows the dialog asked for where the host would show its main window.
class TDialogView : public TWindowedView {
 public:
  explicit TDialogView(std::string dialog) : dialog_(std::move(dialog)) {
    SetSettingsDialog(Win32ShowSettingForm);
  }
  ~TDialogView() override { SetSettingsDialog({}); }
  TDialogView(const TDialogView&) = delete;
  TDialogView& operator=(const TDialogView&) = delete;

  std::function<void()> TestDialog(TInterfaceMode mode) const override {
    return mode == TInterfaceMode::Member ? Win32ShowMemberTestForm : Win32ShowDoorlockTestForm;
  }

  void RunMainWindow(const TModeOperations& mode, const std::function<void()>&) override {
    if (dialog_ == "setting")
      mode.settings();
    else
      mode.test();
  }

 private:
  TWin32MessageSink message_sink_;
  const std::string dialog_;
};

// A member back end that writes each call, with its texts and channel, as one line.
class TRecordingMember : public TBaseMember {
 public:
  explicit TRecordingMember(const std::string& file) : out_(std::fopen(file.c_str(), "wb")) {}
  ~TRecordingMember() override {
    if (out_) std::fclose(out_);
  }
  TRecordingMember(const TRecordingMember&) = delete;
  TRecordingMember& operator=(const TRecordingMember&) = delete;

  bool OpenPort() override { return Record("OpenPort"); }
  bool ClosePort() override { return Record("ClosePort"); }
  bool Beep() override { return Record("Beep"); }
  bool WriteCard(const char* CardNo, const char* ExtraA, const char* ExtraB, const char* ExtraC,
                 int32_t Channel) override {
    return Record("WriteCard " + Shown(CardNo) + " " + Shown(ExtraA) + " " + Shown(ExtraB) + " " +
                  Shown(ExtraC) + " " + std::to_string(Channel));
  }
  // Hands out the card 8866 with the password 123456.
  bool ReadCard(bool ReadFlag, const char*& CardNo, const char*& Password, const char*&,
                const char*&, const char*&, int32_t Channel) override {
    CardNo = "8866";
    Password = "123456";
    return Record(std::string("ReadCard ") + (ReadFlag ? "true " : "false ") +
                  std::to_string(Channel));
  }

 private:
  // A text in quotes; null for a null pointer.
  static std::string Shown(const char* text) {
    if (!text) return "null";
    std::string shown = "'";
    shown.append(text).append("'");
    return shown;
  }

  bool Record(const std::string& line) {
    std::fputs((line + "\n").c_str(), out_);
    std::fflush(out_);
    return true;
  }

  FILE* out_;
};

std::string font_file;

// The pixels of `text` drawn in `font`.
std::vector<COLORREF> Drawn(HFONT font, const wchar_t* text) {
  constexpr int kSize = 40;
  HDC screen = ::GetDC(nullptr);
  HDC context = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kSize, kSize);
  HGDIOBJ previous_bitmap = ::SelectObject(context, bitmap);
  HGDIOBJ previous_font = ::SelectObject(context, font);
  const RECT area{0, 0, kSize, kSize};
  ::FillRect(context, &area, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  ::TextOutW(context, 2, 2, text, 1);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) pixels.push_back(::GetPixel(context, x, y));
  ::SelectObject(context, previous_font);
  ::SelectObject(context, previous_bitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(context);
  ::ReleaseDC(nullptr, screen);
  return pixels;
}

// Whether `font` draws "门", with the faces Windows links to it: it then looks otherwise
// than U+0378, a code point no character has, which a font draws as its box.
bool DrawsChinese(HFONT font) { return Drawn(font, L"\u95e8") != Drawn(font, L"\u0378"); }

// Writes the font of the dialog to font_file once it is on screen (the test runs no other
// form).
void CALLBACK WriteDialogFont(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = ::FindWindowW(L"KorvelForm", nullptr);
  if (!dialog || !::IsWindowVisible(dialog)) return;
  ::KillTimer(nullptr, timer);
  auto font =
      reinterpret_cast<HFONT>(::SendMessageW(::GetWindow(dialog, GW_CHILD), WM_GETFONT, 0, 0));
  const bool chinese = DrawsChinese(font);
  if (FILE* out = std::fopen(font_file.c_str(), "wb")) {
    std::fprintf(out, "%s %s\n", FontFaceName(font).c_str(), chinese ? "chinese" : "no-chinese");
    std::fclose(out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: win32-dialog-probe (setting|doorlock-test|member-test) DIR\n", stderr);
    return 2;
  }
  const std::string dialog = argv[1];
  const std::string dir = argv[2];
  TInterfaceHostSetup setup;
  setup.mode = dialog == "member-test" ? TInterfaceMode::Member : TInterfaceMode::Doorlock;
  setup.make_windows = [dialog](int&, char**) { return std::make_unique<TDialogView>(dialog); };
  if (setup.mode == TInterfaceMode::Member)
    setup.make_member_back_end = [dir] {
      return std::make_unique<TRecordingMember>(dir + "/calls.txt");
    };
  else
    setup.make_doorlock = [] { return std::make_unique<TMyDoorLock>(); };
  font_file = dir + "/font.txt";
  ::SetTimer(nullptr, 0, 100, WriteDialogFont);
  char dir_option[] = "--dir";
  char* host_argv[] = {argv[0], dir_option, argv[2], nullptr};
  return RunInterfaceHost(3, host_argv, setup);
}
