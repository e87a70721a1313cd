/*
 * Tests the order in which a form, its controls and an owned dialog are built and torn down. The
 * forms append steps to a shared Trace while CountingBackend counts creations and destructions, so
 * a test can check the handler order and also that the two counts balance. TF_Owner creates its
 * dialog in OnCreate and frees it in OnDestroy. That lets the tests cover freeing by handler,
 * freeing by ownership and a creation that fails halfway.
 */
#include <stdexcept>

#include "forms_test_support.h"

using namespace forms;
using namespace forms_test;

namespace {

// Counts what the backend is told.
struct CountingBackend : HeadlessBackend {
  int created = 0;
  int destroyed = 0;
  void Created(TComponent& c) override {
    ++created;
    HeadlessBackend::Created(c);
  }
  void Destroying(TComponent& c) override {
    ++destroyed;
    HeadlessBackend::Destroying(c);
  }
};

struct Trace {
  std::vector<std::string> steps;
};

class TF_Child : public TForm {
 public:
  TF_Child(TComponent* owner, Trace& t) : TForm(owner), trace(t) {
    OnCreate = [this](TComponent*) { trace.steps.push_back("child create"); };
    OnDestroy = [this](TComponent*) { trace.steps.push_back("child destroy"); };
  }
  Trace& trace;
  TEdit* E_Mag = Make<TEdit>("E_Mag", this);
};

class TF_Owner : public TForm {
 public:
  TF_Owner(TComponent* owner, Trace& t, bool failCreate = false) : TForm(owner), trace(t) {
    OnCreate = [this, failCreate](TComponent*) {
      // The controls exist and are wired when OnCreate runs.
      trace.steps.push_back("create " + L_Ver->Caption());
      // The dialog is owned by this form, so when the throw below ends the creation, ownership
      // alone has to clean the dialog up.
      F_Coord = Create<TF_Child>(this, trace);
      if (failCreate) throw std::runtime_error("no dialog");
    };
    OnDestroy = [this](TComponent*) {
      trace.steps.push_back("destroy " + L_Ver->Caption());
      F_Coord->Free();
      F_Coord = nullptr;
    };
    // Runs after the member initializers have made L_Ver and before OnCreate fires, so the first
    // trace step already shows this caption.
    L_Ver->SetCaption("V2.22");
  }
  Trace& trace;
  TF_Child* F_Coord = nullptr;
  // P_CTRL has to stay above L_Ver: members are initialized in declaration order, and L_Ver takes
  // P_CTRL as its parent.
  TPanel* P_CTRL = Make<TPanel>("P_CTRL", this);
  TLabel* L_Ver = Make<TLabel>("L_Ver", P_CTRL);
  TTimer* T_Update = Make<TTimer>("T_Update");
};

struct LifecycleTest : ::testing::Test {
  CountingBackend backend;
  // Declared after backend so that it is destroyed first, while the backend it refers to still
  // exists.
  ScopedBackend use{backend};
  Trace trace;
};

TEST_F(LifecycleTest, CreateAndFreeRunTheirHandlersAroundTheControls) {
  auto* f = Create<TF_Owner>(&Application(), trace);
  EXPECT_EQ(f->Owner(), &Application());
  EXPECT_EQ(f->FindComponent("L_Ver"), f->L_Ver);
  EXPECT_EQ(f->L_Ver->Parent(), f->P_CTRL);
  EXPECT_EQ(backend.created, 4 + 2);  // form, panel, label, timer; dialog and its edit
  // The form never configures T_Update, so a due time here shows that a new timer starts switched
  // on.
  ASSERT_TRUE(backend.NextDueMs().has_value());
  f->Free();
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"create V2.22", "child create", "destroy V2.22", "child destroy"}));
  EXPECT_EQ(backend.destroyed, backend.created);
  EXPECT_EQ(backend.NextDueMs(), std::nullopt);
  EXPECT_EQ(Application().ComponentCount(), 0);
}

TEST_F(LifecycleTest, OwnedFormsGoWithTheirOwner) {
  auto* f = Create<TF_Owner>(&Application(), trace);
  f->OnDestroy = nullptr;  // leaves the dialog to the owner
  f->Free();
  EXPECT_EQ(trace.steps.back(), "child destroy");
  EXPECT_EQ(backend.destroyed, backend.created);
}

TEST_F(LifecycleTest, FailedCreateEndsTheFormWithoutOnDestroy) {
  EXPECT_THROW(Create<TF_Owner>(&Application(), trace, true), std::runtime_error);
  EXPECT_EQ(trace.steps, (std::vector<std::string>{"create V2.22", "child create", "child destroy"}));
  EXPECT_EQ(backend.destroyed, backend.created);
  EXPECT_EQ(Application().ComponentCount(), 0);
}

TEST_F(LifecycleTest, DestroyingTheFocusedControlDropsTheFocus) {
  FormPtr<TF_Owner> f(Create<TF_Owner>(&Application(), trace));
  auto* e = f->Make<TEdit>("E_GPS", f->P_CTRL);
  int exits = 0;
  e->OnExit = [&](TComponent*) { ++exits; };
  f->Show();
  e->SetFocus();
  ASSERT_EQ(f->ActiveControl(), e);
  f->P_CTRL->Free();
  EXPECT_EQ(f->ActiveControl(), nullptr);
  EXPECT_EQ(exits, 0);
}

TEST_F(LifecycleTest, ClientSizeAndWidthFollowEachOther) {
  FormPtr<TF_Owner> f(Create<TF_Owner>(&Application(), trace));
  f->SetClientWidth(698);
  // The frame width is measured, not assumed: the difference found at client width 698 must hold
  // again at width 1406.
  const int frame = f->Width() - 698;
  EXPECT_EQ(f->ClientWidth(), 698);
  f->SetWidth(1406);
  EXPECT_EQ(f->ClientWidth(), 1406 - frame);
}

}  // namespace
