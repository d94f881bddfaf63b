#include "SurveyDialog_win.h"

#include "Application_win.h"
#include "Controls_win.h"
#include "SurveyReportDialog_win.h"
#include "SurveyTexts.h"
#include "TitleLayout.h"

namespace {

// Stand-in captions (Windows-1251) that the controls are made with; PopulateDialog replaces all
// three before the window is first shown.
const char ProvisionalTitle[] =
    "\xCF\xEE\xF7\xE5\xEC\xF3 \xE2\xFB \xF0\xE5\xF8\xE8\xEB\xE8 \xF3\xE4\xE0\xEB\xE8\xF2\xFC "
    "Velmora?";
const char ProvisionalQuestion[] = "\xC2\xEE\xEF\xF0\xEE\xF1:";
const char ProvisionalButton[] = "\xD3\xE4\xE0\xEB\xE8\xF2\xFC";

const char FontFace[] = "Tahoma";
constexpr int FontHeight = -11;

void ReleaseDialog(void* dialog) { delete static_cast<SurveyDialog*>(dialog); }

void DestroyIconOfForm(void* icon) { DestroyIcon(static_cast<HICON>(icon)); }

void SetIconFromResources(Form* form) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  // LoadIconA's icon is shared and stays the system's; the small one that LoadImageA makes at
  // the small size belongs to the program and goes with the form, once the window no longer
  // shows it.
  HICON large = LoadIconA(module, "MAINICON");
  HICON small =
      static_cast<HICON>(LoadImageA(module, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  form->SetIcons(large, small);
  if (small) form->ReleaseWithForm(&DestroyIconOfForm, small);
}

bool IsAnsiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != 0; }

// The question on one line, fitted to its text and centred, when it fits the width of the strip
// above it; otherwise on two centred lines of that width, in the band between the strip and the
// group box, the product code shortened in its middle if it still does not fit. The dialog's
// size and the other controls stay as they are.
void PlaceTitle(SurveyDialog* dialog) {
  Control* title = dialog->TitleLabel;
  const int room = dialog->HeaderStrip->Width();
  const TextWidthOf widthOf = {[](const void* label, const char* text, std::size_t length) {
                                 return static_cast<const Control*>(label)->TextWidth(text, length);
                               },
                               title};
  const TitleLayout layout = LayOutTitle(dialog->ProductCode, room, widthOf, IsAnsiLeadByte);
  const int clientWidth = dialog->Form->ClientWidth();
  if (layout.Lines.size() == 1) {
    title->SetCaption(layout.Lines[0]);
    title->SetLeft(CentredLeft(clientWidth, title->Width()));
    return;
  }
  title->SetAutoSize(false);
  title->SetTextCentred(true);
  title->SetCaption(layout.Lines[0] + "\r\n" + layout.Lines[1]);
  const int height = 2 * title->LineHeight();
  title->SetSize(room, height);
  const int bandTop = dialog->HeaderStrip->Top() + dialog->HeaderStrip->Height();
  title->SetPosition(CentredLeft(clientWidth, room),
                     TwoLineTitleTop(bandTop, dialog->ReasonGroup->Top(), height));
}

}  // namespace

SurveyDialog* CreateSurveyDialog(HWND parent, std::string (*readProductCode)()) {
  auto* dialog = new SurveyDialog();
  dialog->readProductCode = readProductCode;

  Form* form = Form::New(parent, "Uninstall");
  if (!form) {
    delete dialog;
    return nullptr;
  }
  dialog->Form = form;
  form->SetPosition(324, 199);
  form->SetSize(430, 328);
  SetMainForm(form);
  form->ReleaseWithForm(&ReleaseDialog, dialog);

  form->SetStyle(form->Style() & ~static_cast<DWORD>(WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  SetIconFromResources(form);
  // Before any child: each control copies its parent's font when it is made.
  form->SetFont(FontFace, FontHeight);
  form->SetCloseHandler(CloseHandler{&SendReportOnClose, dialog});

  dialog->TitleLabel = NewLabel(form, ProvisionalTitle);
  dialog->TitleLabel->SetPosition(95, 36);
  dialog->TitleLabel->SetAutoSize(true);
  dialog->TitleLabel->SetFontBold(true);

  dialog->HeaderStrip =
      NewGradientStrip(form, Colour::System(COLOR_BTNSHADOW), Colour::System(COLOR_BTNHIGHLIGHT));
  dialog->HeaderStrip->SetPosition(4, 8);
  dialog->HeaderStrip->SetSize(412, 20);

  dialog->QuestionLabel = NewLabel(dialog->HeaderStrip, ProvisionalQuestion);
  dialog->QuestionLabel->SetPosition(8, 3);
  dialog->QuestionLabel->SetFontColour(Colour::Rgb(255, 255, 255));
  dialog->QuestionLabel->SetFontBold(true);
  dialog->QuestionLabel->SetTransparent(true);

  dialog->ReasonGroup = NewGroupBox(form, "");
  dialog->ReasonGroup->SetPosition(16, 60);
  dialog->ReasonGroup->SetSize(389, 181);

  dialog->OtherReasonEdit = NewEditBox(dialog->ReasonGroup);
  dialog->OtherReasonEdit->SetPosition(78, 150);
  dialog->OtherReasonEdit->SetSize(301, dialog->OtherReasonEdit->Height());
  dialog->OtherReasonEdit->SetBackground(Colour::System(COLOR_WINDOW));

  dialog->UninstallButton = NewOwnerDrawnButton(form, ProvisionalButton);
  dialog->UninstallButton->SetPosition(328, 252);
  dialog->UninstallButton->SetSize(76, 25);
  dialog->UninstallButton->SetOnClick(ClickHandler{&OnUninstallClick, dialog});
  dialog->UninstallButton->SetPressedShift(1, 1);
  form->SetDefaultButton(dialog->UninstallButton);

  form->MakeNotResizable();

  SetUpDialog(dialog);
  return dialog;
}

void SetUpDialog(SurveyDialog* dialog) {
  Form* form = dialog->Form;
  dialog->ProductCode.clear();
  form->SetStyle(form->Style() | WS_POPUP | WS_CAPTION);
  form->SetExStyle(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE);
  dialog->ProductCode = dialog->readProductCode();
  PopulateDialog(dialog);
  form->SetFocusControl(dialog->OtherReasonEdit);
}

void PopulateDialog(SurveyDialog* dialog) {
  const int step = ReasonStep(dialog->ReasonGroup->ClientHeight());
  for (int i = 0; i < ReasonCount; ++i) {
    Control* button = NewRadioButton(dialog->ReasonGroup, ReasonTable[i]);
    button->SetPosition(8, FirstReasonTop + step * i);
    button->SetAutoSize(true);
    dialog->ReasonButtons[static_cast<std::size_t>(i)] = button;
  }
  dialog->ReasonButtons.back()->Click();

  dialog->QuestionLabel->SetCaption("Question:");
  PlaceTitle(dialog);
  dialog->UninstallButton->SetCaption("Uninstall");
}

void OnUninstallClick(void* object, Control*) {
  auto* dialog = static_cast<SurveyDialog*>(object);
  dialog->UninstallButton->SetEnabled(false);
  dialog->Form->Hide();
  PostMessageA(dialog->Form->Handle(), WM_CLOSE, 0, 0);
}
