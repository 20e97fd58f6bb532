/*
 * Builds the edition's window, wires it to a TCardTool, runs it modally, then closes the tool.
 */
#include "cardtool/win32/Win32CardTool.h"

#include "host/win32/Win32Form.h"

void RunWin32CardTool(TToolEdition edition, const std::string& program_name) {
  TWin32Form form(CardToolLayout(edition));
  TCardTool tool(edition);
  WireCardTool(form, tool, program_name);
  form.ShowModal();
  tool.Close();
}
