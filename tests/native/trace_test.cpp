/*
 * Makes pool tasks throw and compares the text that reaches a TraceRecorder, then hands Trace one
 * oversized text directly. A recorder takes in lines just while it lives, so its place in a test
 * decides what it sees.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "platform/tasks.h"
#include "platform/trace.h"
#include "trace_recorder.h"

namespace {

struct Failing : plat::IProc {
  void Invoke() override { throw std::runtime_error("the receive failed"); }
};
struct FailingOddly : plat::IProc {
  // An int is no std::exception and has no what(), so the trace can say no more than "unknown
  // failure".
  void Invoke() override { throw 7; }
};

TEST(TraceTest, ASwallowedFailureSaysWhereAndWhat) {
  TraceRecorder trace;
  plat::TThreadPool pool;
  ASSERT_TRUE(plat::TTask::Run(std::make_shared<Failing>(), pool).Wait(10000));
  ASSERT_TRUE(plat::TTask::Run(std::make_shared<FailingOddly>(), pool).Wait(10000));
  EXPECT_EQ(trace.Text(),
            "ExtIO_KXJ537B222: tasks.cpp: RunOne: the receive failed\n"
            "ExtIO_KXJ537B222: tasks.cpp: RunOne: unknown failure\n");
}

TEST(TraceTest, NothingListensWithoutASink) {
  plat::TThreadPool pool;
  EXPECT_TRUE(plat::TTask::Run(std::make_shared<Failing>(), pool).Wait(10000));
  // Made after the wait: the failure came while no sink was set and must not turn up afterwards.
  TraceRecorder trace;
  EXPECT_EQ(trace.Text(), "");
}

TEST(TraceTest, LongTextIsCutNotOverrun) {
  TraceRecorder trace;
  const std::string what(1000, 'x');
  plat::Trace("file.cpp", "Function", what.c_str());
  const std::string text = trace.Text();
  EXPECT_EQ(text.rfind("ExtIO_KXJ537B222: file.cpp: Function: xxx", 0), 0u);
  EXPECT_LT(text.size(), 256u);
}

}  // namespace
