; The setup program of the Windows edition. makensis defines:
;   VERSION  the program's version, a.b.c.d
;   ARCH     x86 (the 32-bit edition, for hotels) or x64
;   BIN      the folder of the built programs and encoder DLLs
;   OUTFILE  the setup program to write
;
; Command line: /S silent, /SERVICE also registers and starts the service, /DATA=<folder>
; the data folder, /D=<folder> the program folder (last, as NSIS wants it).
;
; Exit codes beyond NSIS's own (0 done, 1 cancelled, 2 aborted): 3 the service could not be
; registered, 4 an uninstaller still at work did not end within two minutes (nothing was
; installed), 5 the service was asked for and did not start (the programs are installed).
; Each failure also says why: in a message box, and on standard error when the setup's
; caller gave it one (a silent setup run by a script).
;
; The texts follow the system's language: Simplified Chinese or English.
;
; The data folder holds Option.ini, Client.mdb and the daily logs. Its default is the
; program folder, where the system keeps them, so an earlier installation's files are
; used in place; the setup carries none of them and never writes or deletes them. An
; encoder DLL already in the program folder (rfdll.dll, hotel1.dll: the hotel's own
; vendor files) is kept on an upgrade or a repair, and the uninstaller leaves it too.

Unicode true
!if ${ARCH} == x64
  Target amd64-unicode
  InstallDir "$PROGRAMFILES64\Korvel Doorlock"
!else
  Target x86-unicode
  InstallDir "$PROGRAMFILES\Korvel Doorlock"
!endif

!define PRODUCT "Korvel Doorlock"
!define SERVICE "KorvelDoorlock"
!define SETTINGS_KEY "Software\Korvel\Doorlock"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KorvelDoorlock"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
InstallDirRegKey HKLM "${SETTINGS_KEY}" "InstallDir"
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Korvel"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"
!include "StrFunc.nsh"
${StrStr}
${UnStrStr}
${StrRep}

Var DataDir

!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "$(DataPageHeader)"
!define MUI_PAGE_HEADER_SUBTEXT "$(DataPageSubheader)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(DataPageText)"
!define MUI_DIRECTORYPAGE_VARIABLE $DataDir
!define MUI_PAGE_CUSTOMFUNCTION_PRE DataPagePre
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first language is the one for a system whose language is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString DataPageHeader ${LANG_ENGLISH} "Data folder"
LangString DataPageHeader ${LANG_SIMPCHINESE} "数据文件夹"
LangString DataPageSubheader ${LANG_ENGLISH} "Option.ini, Client.mdb and the daily logs"
LangString DataPageSubheader ${LANG_SIMPCHINESE} "Option.ini、Client.mdb 和每日日志"
LangString DataPageText ${LANG_ENGLISH} "The server keeps its settings, its card records and its daily logs in this folder. Files already there are used as they are."
LangString DataPageText ${LANG_SIMPCHINESE} "接口程序的设置、发卡记录和每日日志保存在这个文件夹中。文件夹中已有的文件将原样使用。"
LangString SecProgramsName ${LANG_ENGLISH} "Server, card test tool and encoder DLLs"
LangString SecProgramsName ${LANG_SIMPCHINESE} "接口程序、发卡测试工具和发卡器 DLL"
LangString SecServiceName ${LANG_ENGLISH} "Windows service: the headless server, started at boot"
LangString SecServiceName ${LANG_SIMPCHINESE} "Windows 服务：开机自动运行的无窗口接口程序"
LangString LinkServer ${LANG_ENGLISH} "Korvel Doorlock"
LangString LinkServer ${LANG_SIMPCHINESE} "澜桥Vexa门锁接口"
LangString LinkCardTool ${LANG_ENGLISH} "Card test tool"
LangString LinkCardTool ${LANG_SIMPCHINESE} "发卡测试工具"
LangString LinkEncoderCheck ${LANG_ENGLISH} "Encoder check"
LangString LinkEncoderCheck ${LANG_SIMPCHINESE} "发卡器检查"
LangString LinkReadMe ${LANG_ENGLISH} "Read me"
LangString LinkReadMe ${LANG_SIMPCHINESE} "说明"
LangString LinkUninstall ${LANG_ENGLISH} "Uninstall"
LangString LinkUninstall ${LANG_SIMPCHINESE} "卸载"
LangString StoppingService ${LANG_ENGLISH} "Stopping the service ${SERVICE}"
LangString StoppingService ${LANG_SIMPCHINESE} "正在停止服务 ${SERVICE}"
LangString NotRegistered ${LANG_ENGLISH} "The service ${SERVICE} could not be registered (sc: $0)."
LangString NotRegistered ${LANG_SIMPCHINESE} "无法注册服务 ${SERVICE}（sc：$0）。"
LangString NotStarted ${LANG_ENGLISH} "The service ${SERVICE} did not start ($1). The programs are installed; the reason is in the daily log in $DataDir."
LangString NotStarted ${LANG_SIMPCHINESE} "服务 ${SERVICE} 没有启动（$1）。程序已经安装；原因写在 $DataDir 中的每日日志里。"
LangString UninstallerAtWork ${LANG_ENGLISH} "An uninstaller is still at work ($TEMP\$R2). Nothing was installed: run the setup again when it has ended."
LangString UninstallerAtWork ${LANG_SIMPCHINESE} "卸载程序仍在运行（$TEMP\$R2）。没有安装任何文件：请在卸载结束后重新运行安装程序。"

; Stops the service when it runs and waits until the manager reports it stopped.
!macro StopService un
  nsExec::ExecToStack '"$SYSDIR\sc.exe" query ${SERVICE}'
  Pop $0
  Pop $1
  ${If} $0 == 0
    ${${un}StrStr} $2 $1 "STOPPED"
    ${If} $2 == ""
      DetailPrint "$(StoppingService)"
      nsExec::ExecToLog '"$SYSDIR\sc.exe" stop ${SERVICE}'
      Pop $0
      ${For} $3 1 120
        Sleep 500
        nsExec::ExecToStack '"$SYSDIR\sc.exe" query ${SERVICE}'
        Pop $0
        Pop $1
        ${${un}StrStr} $2 $1 "STOPPED"
        ${If} $2 != ""
          ${Break}
        ${EndIf}
      ${Next}
    ${EndIf}
  ${EndIf}
!macroend

; Says why the setup fails: in the log, in a message box unless silent, and on standard
; error when the caller gave one. $0: the text.
Function TellFailure
  DetailPrint "$0"
  MessageBox MB_ICONSTOP|MB_OK "$0" /SD IDOK
  System::Call 'kernel32::GetStdHandle(i -12) p .r1'
  ${If} $1 P<> 0
  ${AndIf} $1 P<> -1
    System::Call 'kernel32::lstrlenA(m r0) i .r2'
    System::Call 'kernel32::WriteFile(p r1, m r0, i r2, *i .r3, p 0)'
    System::Call 'kernel32::WriteFile(p r1, m "$\r$\n", i 2, *i .r3, p 0)'
  ${EndIf}
FunctionEnd

; An uninstaller returns at once and leaves its work to a copy of itself in the temp folder
; (~nsuN.tmp), which goes on deleting; a setup that went on beside it would lose the
; programs it installs. The copy's program file cannot be deleted while it runs: the setup
; waits until every such file is gone (a finished copy's is deleted here), at most two
; minutes, and then refuses.
Function WaitForUninstaller
  ${For} $R0 1 240
    StrCpy $R3 ""
    FindFirst $R1 $R2 "$TEMP\~nsu*.tmp"
    ${DoWhile} $R2 != ""
      FindFirst $R4 $R5 "$TEMP\$R2\*.exe"
      ${DoWhile} $R5 != ""
        Delete "$TEMP\$R2\$R5"
        ${If} ${FileExists} "$TEMP\$R2\$R5"
          StrCpy $R3 $R2
        ${EndIf}
        FindNext $R4 $R5
      ${Loop}
      FindClose $R4
      ${If} $R3 == ""
        RMDir "$TEMP\$R2"
      ${EndIf}
      FindNext $R1 $R2
    ${Loop}
    FindClose $R1
    ${If} $R3 == ""
      Return
    ${EndIf}
    Sleep 500
  ${Next}
  StrCpy $R2 $R3
  StrCpy $0 "$(UninstallerAtWork)"
  Call TellFailure
  SetErrorLevel 4
  Quit
FunctionEnd

Function DataPagePre
  ${If} $DataDir == ""
    StrCpy $DataDir $INSTDIR
  ${EndIf}
FunctionEnd

Section "-Stop the service"
  !insertmacro StopService ""
SectionEnd

Section "$(SecProgramsName)" SecPrograms
  SectionIn RO
  ${If} $DataDir == ""
    StrCpy $DataDir $INSTDIR
  ${EndIf}
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${BIN}\KorvelDoorlock.exe"
  File "${BIN}\KorvelDoorlock.com"
  File "${BIN}\cardbench.exe"
  File "${BIN}\cardbench-plain.exe"
  File "${BIN}\encoder-check.exe"
  File "${BIN}\KorvelHost.exe"
  File "${BIN}\korvel-police-example.dll"
  File "${BIN}\korvel-member-example.dll"
  File "/oname=README.txt" "README.txt"
  SetOverwrite off
  File "${BIN}\rfdll.dll"
  File "${BIN}\hotel1.dll"
  SetOverwrite on

  CreateDirectory "$DataDir"
  ; An empty Client.mdb where there is none; an existing one is left alone.
  nsExec::ExecToLog '"$INSTDIR\KorvelDoorlock.com" --init-db --dir "$DataDir"'
  Pop $0

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  ; The entries of an earlier setup in another language go.
  RMDir /r "$SMPROGRAMS\${PRODUCT}"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(LinkServer).lnk" "$INSTDIR\KorvelDoorlock.exe" '--dir "$DataDir"'
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(LinkCardTool).lnk" "$INSTDIR\cardbench.exe"
  ; A console program: the prompt stays open to show what the encoder answered.
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(LinkEncoderCheck).lnk" "$SYSDIR\cmd.exe" '/k ""$INSTDIR\encoder-check.exe""' "$INSTDIR\encoder-check.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(LinkReadMe).lnk" "$INSTDIR\README.txt"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(LinkUninstall).lnk" "$INSTDIR\uninstall.exe"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${SETTINGS_KEY}" "DataDir" "$DataDir"
  ; The uninstaller speaks the language the setup spoke.
  WriteRegStr HKLM "${SETTINGS_KEY}" "Language" "$LANGUAGE"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Korvel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\KorvelDoorlock.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section /o "$(SecServiceName)" SecService
  ; A service registered before keeps its settings, which an administrator may have
  ; changed (account, start type, recovery); a new one runs as LocalSystem: the default
  ; data folder is the program folder, which only administrators and the system may
  ; write, and the encoder's COM port must open without a log-in.
  nsExec::ExecToStack '"$SYSDIR\sc.exe" query ${SERVICE}'
  Pop $0
  Pop $1
  ${If} $0 != 0
    nsExec::ExecToLog '"$SYSDIR\sc.exe" create ${SERVICE} binPath= "\"$INSTDIR\KorvelDoorlock.exe\" --service --dir \"$DataDir\"" start= auto DisplayName= "${PRODUCT}"'
    Pop $0
    ${If} $0 != 0
      StrCpy $0 "$(NotRegistered)"
      Call TellFailure
      SetErrorLevel 3
      Abort
    ${EndIf}
    nsExec::ExecToLog '"$SYSDIR\sc.exe" description ${SERVICE} "The door-lock interface server for the PMS, headless; data folder $DataDir"'
    Pop $0
  ${EndIf}
  nsExec::ExecToLog '"$SYSDIR\sc.exe" start ${SERVICE}'
  Pop $0
  ; A start that fails (the port taken, a folder it cannot read) may first be reported as
  ; begun: the service counts as started once the manager reports it running.
  StrCpy $1 ""
  ${For} $3 1 60
    nsExec::ExecToStack '"$SYSDIR\sc.exe" query ${SERVICE}'
    Pop $0
    Pop $1
    ${StrStr} $2 $1 "_PENDING"
    ${If} $2 == ""
      ${Break}
    ${EndIf}
    Sleep 500
  ${Next}
  ${StrStr} $2 $1 "RUNNING"
  ${If} $2 == ""
    ; sc query's state and exit codes, on one line.
    ${StrStr} $2 $1 "STATE"
    ${StrStr} $4 $2 "CHECKPOINT"
    StrLen $5 $2
    StrLen $6 $4
    IntOp $5 $5 - $6
    StrCpy $1 $2 $5
    ${StrRep} $1 $1 "$\r$\n" ""
    ${StrRep} $1 $1 "  " " "
    ${StrRep} $1 $1 "  " " "
    ${StrRep} $1 $1 "  " " "
    StrCpy $0 "$(NotStarted)"
    Call TellFailure
    SetErrorLevel 5
  ${EndIf}
SectionEnd

Function .onInit
!if ${ARCH} == x64
  SetRegView 64
!endif
  Call WaitForUninstaller
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DATA=" $DataDir
  ${If} ${Errors}
    ReadRegStr $DataDir HKLM "${SETTINGS_KEY}" "DataDir"
  ${EndIf}
  ; An upgrade keeps a registered service; /SERVICE asks for one.
  ClearErrors
  ${GetOptions} $0 "/SERVICE" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecService}
  ${EndIf}
  nsExec::ExecToStack '"$SYSDIR\sc.exe" query ${SERVICE}'
  Pop $1
  Pop $2
  ${If} $1 == 0
    !insertmacro SelectSection ${SecService}
  ${EndIf}
FunctionEnd

Function un.onInit
!if ${ARCH} == x64
  SetRegView 64
!endif
  ReadRegStr $0 HKLM "${SETTINGS_KEY}" "Language"
  ${If} $0 != ""
    StrCpy $LANGUAGE $0
  ${EndIf}
FunctionEnd

; Removes the programs, the shortcuts and the service. Option.ini, Client.mdb, the daily
; logs and the encoder DLLs stay, and with them the folders that hold them.
Section "Uninstall"
  !insertmacro StopService "Un"
  nsExec::ExecToLog '"$SYSDIR\sc.exe" delete ${SERVICE}'
  Pop $0
  Delete "$INSTDIR\KorvelDoorlock.exe"
  Delete "$INSTDIR\KorvelDoorlock.com"
  Delete "$INSTDIR\cardbench.exe"
  Delete "$INSTDIR\cardbench-plain.exe"
  Delete "$INSTDIR\encoder-check.exe"
  Delete "$INSTDIR\KorvelHost.exe"
  Delete "$INSTDIR\korvel-police-example.dll"
  Delete "$INSTDIR\korvel-member-example.dll"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  SetShellVarContext all
  RMDir /r "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Korvel"
SectionEnd
