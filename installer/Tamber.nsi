; setup.exe: installs the Tamber TWAIN source into the Windows directory's
; twain_32\Orvane folder, where TWAIN source managers look for 32-bit sources,
; with an uninstaller beside it and an entry in Add/Remove Programs. On 64-bit
; Windows it also installs the 64-bit modules into twain_64\Orvane, where
; 64-bit source managers look; the one uninstaller removes both.
;
; makensis -DVERSION=1.2.3 -DBIN=<folder of the 32-bit modules> -DBIN64=<folder of the 64-bit modules>
;          -DOUTFILE=<setup.exe> [-DCOMPRESSOR=zlib] Tamber.nsi
;
; Silent use from scripts:
;   setup.exe /S                 install (exit 2: a newer version is installed, nothing changed)
;   Uninstall.exe /S             uninstall (the entry's QuietUninstallString). It returns at
;                                once: a copy of it in the temporary folder does the work
;                                (so that it can remove itself), and removes the uninstall
;                                entry last; Windows deletes that copy when it next starts.

!ifndef VERSION
  !error "define VERSION"
!endif
!ifndef BIN
  !error "define BIN"
!endif
!ifndef BIN64
  !error "define BIN64"
!endif
!ifndef OUTFILE
  !error "define OUTFILE"
!endif

Unicode true
!ifndef COMPRESSOR
  !define COMPRESSOR "/SOLID lzma"
!endif
SetCompressor ${COMPRESSOR}
RequestExecutionLevel admin
; Named setup.exe as users expect; NSIS warns that Windows applies its installer
; compatibility shims to that name.
!pragma warning disable 9000

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WordFunc.nsh"
!include "x64.nsh"

!define PRODUCT "ORVANE Tamber Snapway"
!define FOLDER "$WINDIR\twain_32\Orvane"
; The 64-bit modules, on 64-bit Windows only. The installer is a 32-bit
; program: the Windows directory is not redirected for it, only System32 is.
!define FOLDER64 "$WINDIR\twain_64\Orvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvaneTamberTWAIN"
; Beside the four modules in the folder; the uninstaller removes those five files.
!define UNINSTALLER "Uninstall.exe"

Name "${PRODUCT} ${VERSION}"
Caption "${PRODUCT} TWAIN source ${VERSION} Setup"
OutFile "${OUTFILE}"
InstallDir "${FOLDER}"
ShowInstDetails show
ShowUninstDetails show

; VERSION has three numbers (the build's project version); Windows wants four.
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT} TWAIN source"
VIAddVersionKey /LANG=1033 "CompanyName" "Orvane"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} TWAIN source Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Orvane"

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Setup installs the TWAIN source of the Tamber digital camera, version ${VERSION}, into ${FOLDER} (and, on 64-bit Windows, its 64-bit modules into ${FOLDER64}).$\r$\n$\r$\nAny TWAIN application then lists it as $\"${PRODUCT}$\" among its sources. Your preferences in Farlow.INI are kept.$\r$\n$\r$\nClose every TWAIN application before you continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "The TWAIN source is installed. Choose $\"${PRODUCT}$\" as the source in your TWAIN application, and set the camera's serial port and speed in its Preferences window."
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  ; The source managers look only under twain_32: the folder is fixed (/D is ignored).
  StrCpy $INSTDIR "${FOLDER}"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
    ${VersionCompare} "$0" "${VERSION}" $1
    ${If} $1 == 1
      ; A newer version is installed: replace it only when the user says so.
      ; A silent install refuses (exit code 2) and changes nothing.
      MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 \
        "Version $0 of the ${PRODUCT} TWAIN source is installed, newer than this setup's version ${VERSION}.$\r$\n$\r$\nReplace it with version ${VERSION}?" \
        /SD IDNO IDYES replace
      Abort
      replace:
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "-Install"
  SetOutPath "$INSTDIR"
  SetOverwrite on
  ClearErrors
  File "${BIN}/Glimmet.ds"
  File "${BIN}/Farlow.dll"
  File "${BIN}/Hestrum.dll"
  File "${BIN}/Norrik.dll"
  ${If} ${Errors}
    ; A file that could not be replaced (held by a running TWAIN application,
    ; say) was skipped: end with a failure rather than a mixed installation
    ; reported as done.
    DetailPrint "Could not write every file into $INSTDIR."
    Abort "Could not write every file into $INSTDIR: close every TWAIN application and run Setup again."
  ${EndIf}
SectionEnd

; The 64-bit modules, for 64-bit applications and source managers.
Section "-Install64"
  ${If} ${RunningX64}
    SetOutPath "${FOLDER64}"
    SetOverwrite on
    ClearErrors
    File "${BIN64}/Glimmet.ds"
    File "${BIN64}/Farlow.dll"
    File "${BIN64}/Hestrum.dll"
    File "${BIN64}/Norrik.dll"
    ${If} ${Errors}
      DetailPrint "Could not write every file into ${FOLDER64}."
      Abort "Could not write every file into ${FOLDER64}: close every TWAIN application and run Setup again."
    ${EndIf}
  ${EndIf}
SectionEnd

; One uninstaller and one entry for both folders. The entry stays in the
; installer's own (32-bit) registry view, where every earlier version wrote it.
Section "-Register"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} TWAIN source"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Orvane"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB; the 64-bit modules count where they were installed.
  SectionGetSize 0 $0
  ${If} ${RunningX64}
    SectionGetSize 1 $1
    IntOp $0 $0 + $1
  ${EndIf}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  ; Exactly what setup.exe installed. Farlow.INI, in the Windows directory,
  ; holds the user's preferences and stays.
  ClearErrors
  Delete "$INSTDIR\Glimmet.ds"
  Delete "$INSTDIR\Farlow.dll"
  Delete "$INSTDIR\Hestrum.dll"
  Delete "$INSTDIR\Norrik.dll"
  ${If} ${RunningX64}
    Delete "${FOLDER64}\Glimmet.ds"
    Delete "${FOLDER64}\Farlow.dll"
    Delete "${FOLDER64}\Hestrum.dll"
    Delete "${FOLDER64}\Norrik.dll"
  ${EndIf}
  ${If} ${Errors}
    ; A file held by a running TWAIN application stays, and so does the entry
    ; that can remove it later.
    Abort "Could not remove every file of the source: close every TWAIN application and uninstall again."
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Removed only when empty: files of the user's own stay, and their folder with them.
  RMDir "$INSTDIR"
  ${If} ${RunningX64}
    RMDir "${FOLDER64}"
  ${EndIf}
  ; Last, so that a script that waits for the entry to go knows the work is done.
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
