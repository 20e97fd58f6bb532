; The setup program of the Windows edition. makensis defines:
;   VERSION  the program's version, a.b.c.d
;   ARCH     x86 (the 32-bit edition, for hotels) or x64
;   BIN      the folder of the built programs and encoder DLLs
;   OUTFILE  the setup program to write
;
; Command line: /S silent, /SERVICE also registers and starts the service, /DATA=<folder>
; the data folder, /D=<folder> the program folder (last, as NSIS wants it).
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

Var DataDir

!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_HEADER_TEXT "Data folder"
!define MUI_PAGE_HEADER_SUBTEXT "Option.ini, Client.mdb and the daily logs"
!define MUI_DIRECTORYPAGE_TEXT_TOP "The server keeps its settings, its card records and its daily logs in this folder. Files already there are used as they are."
!define MUI_DIRECTORYPAGE_VARIABLE $DataDir
!define MUI_PAGE_CUSTOMFUNCTION_PRE DataPagePre
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Stops the service when it runs and waits until the manager reports it stopped.
!macro StopService un
  nsExec::ExecToStack '"$SYSDIR\sc.exe" query ${SERVICE}'
  Pop $0
  Pop $1
  ${If} $0 == 0
    ${${un}StrStr} $2 $1 "STOPPED"
    ${If} $2 == ""
      DetailPrint "Stopping the service ${SERVICE}"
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

Function DataPagePre
  ${If} $DataDir == ""
    StrCpy $DataDir $INSTDIR
  ${EndIf}
FunctionEnd

Section "-Stop the service"
  !insertmacro StopService ""
SectionEnd

Section "Server, card test tool and encoder DLLs" SecPrograms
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
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\KorvelDoorlock.exe" '--dir "$DataDir"'
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Card test tool.lnk" "$INSTDIR\cardbench.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Read me.lnk" "$INSTDIR\README.txt"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Uninstall.lnk" "$INSTDIR\uninstall.exe"

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${SETTINGS_KEY}" "DataDir" "$DataDir"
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

Section /o "Windows service: the headless server, started at boot" SecService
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
      DetailPrint "The service ${SERVICE} could not be registered (sc: $0)"
      SetErrorLevel 3
      Abort
    ${EndIf}
    nsExec::ExecToLog '"$SYSDIR\sc.exe" description ${SERVICE} "The door-lock interface server for the PMS, headless; data folder $DataDir"'
    Pop $0
  ${EndIf}
  nsExec::ExecToLog '"$SYSDIR\sc.exe" start ${SERVICE}'
  Pop $0
  ${If} $0 != 0
    DetailPrint "The service ${SERVICE} did not start (sc: $0); see the daily log in $DataDir"
  ${EndIf}
SectionEnd

Function .onInit
!if ${ARCH} == x64
  SetRegView 64
!endif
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
