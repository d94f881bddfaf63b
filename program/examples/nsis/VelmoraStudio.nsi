; Velmora Studio: a small demo product whose uninstaller asks the uninstall survey first.
;
;   makensis -DSURVEY_PROGRAM=<path of Uninstall.exe> -DOUTFILE=<installer to write> [-DVERSION=2.4.1] VelmoraStudio.nsi
;
; The installer puts the product's files, the survey program Uninstall.exe and the product's own
; uninstaller (Remove.exe: the name Uninstall.exe is the survey's) into the install folder, and
; registers the product under Add/Remove Programs. The uninstaller runs the survey before it
; removes anything, waits for it and goes on whatever the survey did: a missing survey program or
; an unreachable statistics server never keeps a product on the machine. A silent uninstall (/S),
; as run by scripts, management tools and upgrades, never shows the survey.

!ifndef SURVEY_PROGRAM
  !error "Give the survey program to ship: -DSURVEY_PROGRAM=<path of Uninstall.exe>"
!endif
!ifndef OUTFILE
  !define OUTFILE "VelmoraStudioSetup.exe"
!endif

; An ANSI installer, so that it runs on every Windows that the survey runs on (95 to XP and
; later); the survey reads its command line in the ANSI code page anyway.
Unicode false
SetCompressor /SOLID lzma

!define PRODUCT_NAME "Velmora Studio"
; The name under which the survey names the product and reports it. The survey takes its first
; argument, drops one pair of enclosing double quotes and turns every "_" into a blank, so
; "Velmora Studio" (quoted, as below) and Velmora_Studio give the same code. A code must not
; contain a double quote itself.
!define SURVEY_PRODUCT_CODE "Velmora Studio"
; The product's version, which the survey's code carries after a blank: the dialog asks about
; "Velmora Studio 2.4.1", and the statistics server splits the trailing version off the code,
; keeping product and version apart.
!ifndef VERSION
  !define VERSION "1.0.0"
!endif
!define ARP_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelmoraStudio"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT_NAME}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "${PRODUCT_NAME}"
  SetOutPath "$INSTDIR"
  File "product\ReadMe.txt"
  SetOutPath "$INSTDIR\Samples"
  File "product\Samples\Welcome.txt"
  SetOutPath "$INSTDIR"
  File "/oname=Uninstall.exe" "${SURVEY_PROGRAM}"

  WriteUninstaller "$INSTDIR\Remove.exe"
  WriteRegStr HKLM "${ARP_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKLM "${ARP_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${ARP_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${ARP_KEY}" "UninstallString" '"$INSTDIR\Remove.exe"'
  WriteRegStr HKLM "${ARP_KEY}" "QuietUninstallString" '"$INSTDIR\Remove.exe" /S'
  WriteRegDWORD HKLM "${ARP_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${ARP_KEY}" "NoRepair" 1
SectionEnd

; Asks the survey, unless the uninstall is silent. The survey always ends with exit code 0 once
; its report is sent or handed to the mail program; any other code, or a survey that cannot be
; started, is written to the details and the uninstall goes on.
Function un.RunSurvey
  IfSilent survey_done
  IfFileExists "$INSTDIR\Uninstall.exe" 0 survey_missing
  ClearErrors
  ExecWait '"$INSTDIR\Uninstall.exe" "${SURVEY_PRODUCT_CODE} ${VERSION}"' $0
  IfErrors 0 survey_ran
  DetailPrint "The uninstall survey could not be started; going on."
  Goto survey_done
survey_ran:
  DetailPrint "The uninstall survey ended with exit code $0."
  Goto survey_done
survey_missing:
  DetailPrint "The uninstall survey is not installed; going on."
survey_done:
FunctionEnd

Section "Uninstall"
  ; Before anything is removed: the survey program is one of the files that go.
  Call un.RunSurvey

  Delete "$INSTDIR\ReadMe.txt"
  Delete "$INSTDIR\Samples\Welcome.txt"
  RMDir "$INSTDIR\Samples"
  Delete "$INSTDIR\Uninstall.exe"
  Delete "$INSTDIR\Remove.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${ARP_KEY}"
  SetAutoClose true
SectionEnd
