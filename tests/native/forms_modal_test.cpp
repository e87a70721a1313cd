/*
 * Tests modal loops, message boxes, error reporting and posted work on a headless backend with a
 * simulated clock. ShowModal blocks its caller, so whatever must happen inside the loop is
 * arranged beforehand, through Post or a timer handler. TF_Main supplies the buttons, the timer
 * and the dialog, and its counters show which handlers ran.
 */
#include <stdexcept>
#include <thread>

#include "forms_test_support.h"

using namespace forms;
using namespace forms_test;

namespace {

class TF_Dialog : public TForm {
 public:
  explicit TF_Dialog(TComponent* owner) : TForm(owner) {
    B_Close->SetModalResult(mrClose);
    OnShow = [this](TComponent*) { ++shown; };
  }
  TButton* B_Close = Make<TButton>("B_Close", this);
  int shown = 0;
};

class TF_Main : public TForm {
 public:
  explicit TF_Main(TComponent* owner) : TForm(owner) {
    OnCreate = [this](TComponent*) { F_Dialog = Create<TF_Dialog>(this); };
    B_Update->OnClick = [this](TComponent*) { result = F_Dialog->ShowModal(); };
    B_Other->OnClick = [this](TComponent*) { ++otherClicks; };
    T_Update->SetInterval(300);
    T_Update->OnTimer = [this](TComponent*) { ++ticks; };
  }
  TButton* B_Update = Make<TButton>("B_Update", this);
  TButton* B_Other = Make<TButton>("B_Other", this);
  TTimer* T_Update = Make<TTimer>("T_Update");
  TF_Dialog* F_Dialog = nullptr;
  int result = -1;
  int otherClicks = 0;
  int ticks = 0;
};

struct ModalTest : FormsTest {
  // Initialized after the base class, so the backend is already in use when the form is made, and
  // freed before the backend goes.
  FormPtr<TF_Main> main = MakeForm<TF_Main>();
  void SetUp() override { main->Show(); }
};

TEST_F(ModalTest, ButtonWithModalResultEndsTheLoop) {
  // While the dialog is up the main form's timer keeps running; the user
  // clicks the main form (refused) and then closes the dialog.
  Application().Post([&] { Click(*main->B_Other); });
  // This replaces the handler from the constructor, so it has to count the ticks itself. The third
  // tick closes the dialog from inside the loop.
  main->T_Update->OnTimer = [&](TComponent*) {
    if (++main->ticks == 3) Click(*main->F_Dialog->B_Close);
  };
  Click(*main->B_Update);
  EXPECT_EQ(main->result, mrClose);
  EXPECT_EQ(main->ticks, 3);
  // Three ticks of 300 ms make 900; the refused click and the closing add no time.
  EXPECT_EQ(backend.NowMs(), 900u);
  EXPECT_EQ(main->F_Dialog->shown, 1);
  EXPECT_FALSE(main->F_Dialog->Visible());
  EXPECT_EQ(main->otherClicks, 0);
  // The same click counts once the dialog is gone, so the zero above came from the modal loop and
  // not from a missing handler.
  Click(*main->B_Other);
  EXPECT_EQ(main->otherClicks, 1);
}

TEST_F(ModalTest, CloseEndsTheLoopWithCancel) {
  Application().Post([&] { CloseByUser(*main->F_Dialog); });
  EXPECT_EQ(main->F_Dialog->ShowModal(), mrCancel);
  EXPECT_EQ(backend.AbandonedModalLoops(), 0);
}

TEST_F(ModalTest, UnansweredLoopEndsAtTheLimit) {
  backend.SetModalLimitMs(5000);
  EXPECT_EQ(main->F_Dialog->ShowModal(), mrCancel);
  EXPECT_EQ(backend.AbandonedModalLoops(), 1);
  EXPECT_GE(backend.NowMs(), 5000u);
}

TEST_F(ModalTest, MessageBoxIsRecordedAndAnswered) {
  EXPECT_EQ(Application().MessageBox("USB-Task didn't stop!", "Close USB"), kIdOk);
  ASSERT_EQ(backend.MessageBoxes().size(), 1u);
  EXPECT_EQ(backend.MessageBoxes()[0].caption, "Close USB");
  EXPECT_EQ(backend.MessageBoxes()[0].flags, kMbOk);
}

TEST_F(ModalTest, FailuresOfDispatchedHandlersAreReported) {
  main->B_Other->OnClick = [](TComponent*) { throw std::runtime_error("handler failed"); };
  Click(*main->B_Other);
  main->T_Update->OnTimer = [](TComponent*) { throw std::runtime_error("tick failed"); };
  // Advance only moves the clock to the tick at 300; the handler runs, and throws, in
  // ProcessMessages.
  backend.Advance(300);
  Application().ProcessMessages();
  EXPECT_EQ(backend.Exceptions(), (std::vector<std::string>{"handler failed", "tick failed"}));
  // A program change passes the failure to its caller.
  auto* box = main->Make<TCheckBox>("CB", main.get());
  box->OnClick = [](TComponent*) { throw std::runtime_error("direct"); };
  EXPECT_THROW(box->SetChecked(true), std::runtime_error);
}

TEST_F(ModalTest, WorkPostedFromAnotherThreadRunsOnThePump) {
  int ran = 0;
  std::thread poster([&] { Application().Post([&] { ++ran; }); });
  // After the join the work has certainly been posted, so a zero below means that it waits for the
  // pump, not that the thread is late.
  poster.join();
  EXPECT_EQ(ran, 0);
  Application().ProcessMessages();
  EXPECT_EQ(ran, 1);
}

}  // namespace
