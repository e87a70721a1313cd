// The firmware transfer against the simulated receiver over USB, the link
// driven on the window's thread in the window's clock (one transfer of two
// packets per millisecond), so that every time-out is exact and fast.
#include <algorithm>
#include <memory>

#include "common/receiver_state.h"
#include "common/update_reply.h"
#include "link/sender_state.h"
#include "link/usb_command_sender.h"
#include "link/usb_data_task.h"
#include "link/usb_packet.h"
#include "platform/ft60x.h"
#include "sim/ft60x_sim.h"
#include "sim/receiver_engine.h"
#include "sim/usb_receiver.h"
#include "update/update_commands.h"
#include "update_test_support.h"
#include "tests/support/state_reset.h"

using namespace update_test;
using Knobs = sim::FirmwareMemory::Knobs;
using Silent = sim::FirmwareMemory::Silent;

namespace {

// Window, link and receiver share one thread: packets move when link's timer ticks, and it ticks
// while the dialog waits inside the click on Start. The click therefore returns with the outcome
// on the labels, and the tests read them right away. Members are destroyed in reverse order, so
// use goes before its backend and receiver before its engine.
struct UpdateTransferTest : ::testing::Test {
  CaptionBackend backend;
  forms::ScopedBackend use{backend};
  FirmwareFolder folder;
  sim::FT60xSim dev;
  sim::ReceiverEngine engine;
  sim::USBReceiver receiver{engine};
  update::TF_Update* dialog = nullptr;
  forms::TTimer* link = nullptr;
  // While false, link goes on ticking but no packet moves in either direction.
  bool linkRunning = true;

  void SetUp() override {
    // The link's state is global, so it is reset here and again in TearDown to keep one test from
    // reaching into the next.
    common::ResetReceiverStateForTest();
    rlink::ResetSenderStateForTest();
    // The FT_ calls go through the installed bridge, so the simulated one has to be in place
    // before FT_Create.
    ft60x::InstallBridge(&sim::FT60xBridge());
    dev.SetTimeoutScale(0);
    dev.AttachPeer(&receiver);
    common::USBCmdQueue.Create();
    common::LANCmdQueue.Create();
    ft60x::FT_HANDLE h = nullptr;
    ASSERT_EQ(ft60x::Bridge().FT_Create(const_cast<char*>(common::kFTDeviceDescription),
                                        ft60x::FT_OPEN_BY_DESCRIPTION, &h),
              ft60x::FT_OK);
    common::FTHandle = h;
    common::ReceiverSerialByte = engine.serialByte;
    // As the data task leaves the sender when streaming starts.
    ft60x::Bridge().FT_InitializeOverlapped(h, &rlink::USBWriteOverlapped);
    rlink::USBCmdReady = 1;
    rlink::USBWriteStatus = 0;
    link = forms::Create<forms::TTimer>(nullptr);
    link->SetInterval(1);
    link->OnTimer = [this](forms::TComponent*) {
      if (linkRunning) Transfer();
    };
    dialog = forms::Create<update::TF_Update>(nullptr);
    dialog->Show();
  }
  void TearDown() override {
    if (dialog) dialog->Free();
    link->Free();
    // Null when a test has closed the device itself, as the one without a link does; the handle
    // must not be closed twice.
    if (void* h = common::FTHandle.load()) ft60x::Bridge().FT_Close(h);
    dev.AttachPeer(nullptr);
    ft60x::InstallBridge(nullptr);
    common::ResetReceiverStateForTest();
    rlink::ResetSenderStateForTest();
  }

  // One completed USB transfer, as the data task handles it.
  void Transfer() {
    // Holds exactly the two packets asked of ProduceStream below; change both numbers together.
    static std::uint8_t buffer[2 * rlink::kUSBPacketBytes];
    const std::size_t n = receiver.ProduceStream(buffer, 2);
    // Incoming data goes first, so that an answer in this transfer is handled before the next
    // command can leave.
    rlink::HandleUSBTransfer(buffer, static_cast<std::uint32_t>(n), false);
    rlink::PumpUSBCommands(rlink::StatusBatch.AsList());
  }

  // Runs one transfer to its end, good or bad. The dialog can be started again afterwards, and
  // several tests do so.
  void Start(const std::string& name) {
    Choose(*dialog, folder, name);
    dialog->L_Bytes->SetCaption("-");  // so that the first "0" shows in the trace
    // Comes after the caption change, so that neither the "-" nor captions of an earlier run are
    // in the record.
    backend.Forget();
    forms::Click(*dialog->B_Start);
  }

  // The update commands the receiver took, opcode first.
  std::vector<Bytes> Taken(std::uint8_t opcode) const {
    std::vector<Bytes> out;
    // The engine's list keeps growing during a test, so after several runs the result holds the
    // commands of them all, oldest first.
    for (const auto& c : engine.Commands()) {
      if (!c.empty() && c[0] == opcode) out.push_back(c);
    }
    return out;
  }
  // Neighbouring commands count as one block if block byte and content agree; the command's final
  // byte is left out of the comparison. The block byte keeps apart two blocks that happen to have
  // equal content, as 0x81 and 0x82 differ.
  std::vector<Bytes> Blocks() const {
    std::vector<Bytes> out = Taken(common::UpdateData);
    // Resends carry the same block byte: once each.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const Bytes& a, const Bytes& b) { return a[1] == b[1] && std::equal(a.begin() + 2, a.end() - 1, b.begin() + 2); }),
              out.end());
    return out;
  }
  // What a finished run leaves behind whatever its outcome: the flag down, both timers stopped and
  // both buttons usable, so that the next Start works.
  void ExpectIdle() const {
    EXPECT_FALSE(dialog->UpdateRunning);
    EXPECT_FALSE(dialog->Timer->Enabled());
    EXPECT_FALSE(dialog->Timer2->Enabled());
    EXPECT_TRUE(dialog->B_Start->Enabled());
    EXPECT_TRUE(dialog->B_Close->Enabled());
  }
};

TEST_F(UpdateTransferTest, AFileOf300BytesGoesFromItsEndInTwoBlocks) {
  const Bytes file = Pattern(300);
  Start(folder.Write("fw300.Bit", file));

  EXPECT_EQ(dialog->L_Send->Caption(), "Bytes sent:");
  EXPECT_EQ(dialog->L_Bytes->Caption(), "Transfer OK!");
  EXPECT_EQ(dialog->UpdateProgress, 170);
  ExpectIdle();
  const auto enable = Taken(common::UpdateEnable);
  ASSERT_EQ(enable.size(), 1u);
  EXPECT_EQ(enable[0], (Bytes{0x0B, 7, 0, 0, 2}));
  const auto clear = Taken(common::UpdateClear);
  ASSERT_EQ(clear.size(), 1u);
  // The size follows the opcode in three bytes, low byte first: 300 is 0x00012C, hence 2C 01 00.
  EXPECT_EQ(clear[0], (Bytes{0x0C, 0x2C, 0x01, 0x00, 2}));
  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  // The file's tail goes out first: bytes 256 to 299 are 44 bytes, filled up with 212 bytes of
  // 0xFF to make a whole block.
  Bytes first(file.begin() + 256, file.end());
  first.resize(256, 0xFF);
  EXPECT_EQ(blocks[0][1], 0x81);
  EXPECT_EQ(Bytes(blocks[0].begin() + 2, blocks[0].begin() + 258), first);
  EXPECT_EQ(blocks[1][1], 0x82);
  EXPECT_EQ(Bytes(blocks[1].begin() + 2, blocks[1].begin() + 258), Bytes(file.begin(), file.begin() + 256));
  EXPECT_EQ(engine.firmware.Image(), file);
  // The phase clock's "0" and the bytes sent, then the outcome.
  std::vector<std::string> shown;
  // Repeats in a row are folded, so the check is on the order of the texts and not on how often
  // one was set.
  for (const auto& b : backend.bytes) {
    if (shown.empty() || shown.back() != b) shown.push_back(b);
  }
  // The count goes up in whole blocks, padding included, so a file of 300 bytes ends at 512.
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "256", "512", "Transfer OK!"}));
}

TEST_F(UpdateTransferTest, WholeFilesOfEverySizeArriveByteForByte) {
  struct Case {
    std::size_t size;
    std::size_t blocks;
  };
  // One byte gives a block that is nearly all padding, 256 and 512 need no padding, and 129 * 256
  // + 10 = 33034 bytes take 130 blocks, enough for the block byte to wrap.
  for (const Case c : {Case{1, 1}, Case{256, 1}, Case{512, 2}, Case{129 * 256 + 10, 130}}) {
    SCOPED_TRACE(c.size);
    const Bytes file = Pattern(c.size);
    Start(folder.Write("fw" + std::to_string(c.size) + ".Bit", file));
    EXPECT_EQ(dialog->L_Bytes->Caption(), "Transfer OK!");
    EXPECT_EQ(engine.firmware.Image(), file);
    const auto blocks = Blocks();
    const auto all = Taken(common::UpdateData);
    // Earlier sizes left their blocks at the front of all, so this run's are the last c.blocks
    // entries. The assertion keeps that index from going below zero; a block sent twice would
    // shift it.
    ASSERT_GE(all.size(), c.blocks);
    EXPECT_EQ(engine.firmware.BlocksStored(), c.blocks);
    if (c.size % 256 == 0) {
      // No padding: the first block sent is the file's last 256 bytes.
      EXPECT_EQ(Bytes(all[all.size() - c.blocks].begin() + 2, all[all.size() - c.blocks].begin() + 258),
                Bytes(file.end() - 256, file.end()));
    }
    if (c.blocks == 130) {
      const auto& last = all;
      // Block n is at base + n - 1. Its byte has the top bit set and n's low seven bits below: 127
      // gives 0xFF, 128 starts over at 0x80, and 129 gives 0x81 like block 1.
      const std::size_t base = last.size() - c.blocks;
      EXPECT_EQ(last[base + 126][1], 0xFF) << "block 127";
      EXPECT_EQ(last[base + 127][1], 0x80) << "block 128";
      EXPECT_EQ(last[base + 128][1], 0x81) << "block 129";
    }
    ExpectIdle();
  }
}

// Every way the receiver can turn a transfer down, with what the user sees.
TEST_F(UpdateTransferTest, EachFailureEndsWithItsOutcome) {
  struct Case {
    const char* what;
    std::size_t size;
    Knobs knobs;
    const char* send;
    const char* bytes;
    std::uint32_t blocksStored;  // of the file's blocks, before the failure
    int recoveries;
  };
  // Builds a row's knobs from the defaults, so a row names just what differs from a receiver that
  // behaves.
  const auto knobs = [](auto set) {
    Knobs k;
    set(k);
    return k;
  };
  // Note the stored counts: a wrong sum at block 2 leaves 2 blocks stored, an answer 6 at block 2
  // leaves 1. An answer 6 to the clear does not stop the first block either, so that row expects 1
  // as well.
  const Case cases[] = {
      {"wrong sum", 1024, knobs([](Knobs& k) { k.wrongSumAtBlock = 2; }), "No file loaded!",
       "Memory ready, try again!", 2, 1},
      {"answer 6", 1024, knobs([](Knobs& k) { k.errorAtBlock = 2; }), "No file loaded!", "Memory ready, try again!",
       1, 1},
      {"completion before the last block", 768, knobs([](Knobs& k) { k.completeAfterBlock = 1; }),
       "No file loaded!", "Memory ready, try again!", 1, 1},
      {"no completion", 768, knobs([](Knobs& k) { k.noCompletion = true; }), "No file loaded!",
       "Memory ready, try again!", 3, 1},
      {"answer 6 to the clear", 768, knobs([](Knobs& k) { k.clearAnswer = 6; }), "No file loaded!",
       "Memory ready, try again!", 1, 1},
      {"block unanswered", 768, knobs([](Knobs& k) {
         // Block 1 is answered and stored, block 2 gets silence, hence the 1 in this row.
         k.silent = Silent::Block;
         k.silentBlock = 2;
       }),
       "No file loaded!", "Memory ready, try again!", 1, 1},
      {"enable given up", 768, knobs([](Knobs& k) { k.silent = Silent::Enable; }), "Enabling Update.",
       "Connection Timeout!", 0, 0},
      {"clear given up", 768, knobs([](Knobs& k) { k.silent = Silent::Clear; }), "No file loaded!",
       "Memory ready, try again!", 0, 1},
      {"enable answered otherwise", 768, knobs([](Knobs& k) {
         // Here the receiver does answer, so the text differs from the time-out's; nothing was
         // cleared yet, so no recovery follows.
         k.enableAnswerSet = true;
         k.enableAnswer = 8;
       }),
       "Enabling Update.", "Update is disabled!", 0, 0},
      {"recovery unanswered", 768, knobs([](Knobs& k) {
         // The recovery clear still reaches the receiver and is counted, hence 1 recovery, though
         // its answer never comes.
         k.errorAtBlock = 1;
         k.silent = Silent::Recovery;
       }),
       "Failed! Clear Mem:", "Timeout!", 0, 1},
      {"clear and recovery unanswered", 768, knobs([](Knobs& k) {
         k.clearAnswer = 0;  // an answer 0 does not end the clear wait
         k.silent = Silent::Recovery;
       }),
       "Failed! Clear Mem:", "Connection Timeout!", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.firmware.SetKnobs(c.knobs);
    // Dialog and engine serve every row, so counts are taken beforehand and compared as
    // differences.
    const int recoveriesBefore = engine.firmware.RecoveryClears();
    const std::size_t blocksBefore = Taken(common::UpdateData).size();
    const std::size_t clearsBefore = Taken(common::UpdateClear).size();
    Start(folder.Write("fw.Bit", Pattern(c.size)));
    EXPECT_EQ(dialog->L_Send->Caption(), c.send);
    EXPECT_EQ(dialog->L_Bytes->Caption(), c.bytes);
    EXPECT_EQ(engine.firmware.RecoveryClears() - recoveriesBefore, c.recoveries);
    // Picks the rows that failed at the enable: the receiver must then have got neither a clear
    // nor a block.
    if (c.recoveries == 0 && std::string(c.send) == "Enabling Update.") {
      EXPECT_EQ(Taken(common::UpdateClear).size(), clearsBefore) << "nothing after the enable";
      EXPECT_EQ(Taken(common::UpdateData).size(), blocksBefore);
    }
    if (c.knobs.silent == Silent::Clear) {
      EXPECT_EQ(Taken(common::UpdateData).size(), blocksBefore) << "no block into memory nobody cleared";
    }
    // A 0 in the table leaves this check out; it does not claim that nothing was stored.
    if (c.blocksStored != 0) {
      EXPECT_EQ(engine.firmware.BlocksStored(), c.blocksStored);
    }
    ExpectIdle();
    engine.firmware.SetKnobs({});
  }
}

TEST_F(UpdateTransferTest, AFailedBlockEndsTheSendingAtOnce) {
  engine.firmware.SetKnobs([] {
    Knobs k;
    k.errorAtBlock = 2;
    return k;
  }());
  Start(folder.Write("fw.Bit", Pattern(10 * 256)));
  // Block 2 is the last one sent; the clears are the file's and the recovery's.
  const auto blocks = Taken(common::UpdateData);
  // Looks at the last block rather than the number of blocks, since a resend of block 2 would be
  // no fault; back() needs a list that is not empty.
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.back()[1], 0x82);
  const auto clears = Taken(common::UpdateClear);
  ASSERT_EQ(clears.size(), 2u);
  // Read low byte first, the recovery's size is 0x800000, not the 2560 bytes of the file.
  EXPECT_EQ(clears[1], (Bytes{0x0C, 0x00, 0x00, 0x80, 2}));
  EXPECT_EQ(backend.send.back(), "No file loaded!");
}

TEST_F(UpdateTransferTest, NoLinkEndsAtOnceWithAConnectionTimeout) {
  // The exchange empties the shared handle as it passes it to the close, so the dialog finds no
  // device and TearDown has nothing left to close.
  ft60x::Bridge().FT_Close(common::FTHandle.exchange(nullptr));
  const std::uint64_t t0 = backend.NowMs();
  Start(folder.Write("fw.Bit", Pattern(300)));
  EXPECT_EQ(dialog->L_Send->Caption(), "Enabling Update.");
  EXPECT_EQ(dialog->L_Bytes->Caption(), "Connection Timeout!");
  EXPECT_EQ(backend.NowMs(), t0) << "no wait";
  ExpectIdle();
}

TEST_F(UpdateTransferTest, NoFileEmptyFileAndTooLargeAFileSendNothing) {
  // Nothing selected: the buttons and timers stay as they were.
  dialog->Timer2->SetEnabled(false);
  dialog->L_Bytes->SetCaption("x");
  forms::Click(*dialog->B_Start);
  EXPECT_EQ(dialog->L_Send->Caption(), "No file found!");
  EXPECT_EQ(dialog->L_Bytes->Caption(), "x");
  EXPECT_TRUE(dialog->B_Start->Enabled());

  // Known texts beforehand show what the click changes: for an empty file "Bytes:" stays, while
  // the "-" that Start sets becomes "0".
  dialog->L_Send->SetCaption("Bytes:");
  Start(folder.Write("empty.Bit", {}));
  EXPECT_EQ(dialog->L_Send->Caption(), "Bytes:");
  EXPECT_EQ(dialog->L_Bytes->Caption(), "0");
  ExpectIdle();

  // 16 << 20 is 16777216 bytes, one more than the three size bytes of the clear command can hold.
  Start(folder.WriteSparse("big.Bit", 16u << 20));
  EXPECT_EQ(dialog->L_Bytes->Caption(), "File too large!");
  ExpectIdle();

  // The file went away after it was chosen.
  Choose(*dialog, folder, folder.Write("gone.Bit", Pattern(10)));
  std::filesystem::remove(std::filesystem::path(folder.Path()) / "gone.Bit");
  forms::Click(*dialog->B_Start);
  EXPECT_EQ(dialog->L_Send->Caption(), "No file found!");
  // The engine's list goes back to the start of the test, so this one check covers all four cases.
  EXPECT_TRUE(engine.Commands().empty());
}

TEST_F(UpdateTransferTest, ThePhaseClockEndsAnUnansweredEnableAtItsTick62EachRun) {
  linkRunning = false;  // nothing is sent, nothing given up
  const std::string name = folder.Write("fw.Bit", Pattern(300));
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const std::uint64_t t0 = backend.NowMs();
    Start(name);
    // Keeps the index size() - 2 below in range: the first "0", the last tick and the outcome are
    // three captions.
    ASSERT_GE(backend.bytes.size(), 3u);
    EXPECT_EQ(backend.bytes.front(), "0") << "counted from 0 again";
    EXPECT_EQ(backend.bytes[backend.bytes.size() - 2], "62");
    EXPECT_EQ(backend.bytes.back(), "Connection Timeout!");
    EXPECT_EQ(dialog->L_Send->Caption(), "Enabling Update.");
    // 62 ticks within 62 to 63 seconds of the window's clock put the phase clock at one tick a
    // second.
    EXPECT_GE(backend.NowMs() - t0, 62000u);
    EXPECT_LT(backend.NowMs() - t0, 63000u);
    ExpectIdle();
    // With no Transfer running, nothing took commands off the queue; it is emptied so that the
    // second run starts like the first.
    common::Take(common::USBCmdQueue).list->Clear();
  }
}

TEST_F(UpdateTransferTest, ThePhaseClockSkipsACaptionThatIsNoNumber) {
  // The handler is called directly, without a transfer, so the flag and the timer it is to switch
  // off are set by hand.
  dialog->UpdateRunning = true;
  dialog->L_Bytes->SetCaption("Timeout!");
  dialog->Timer2->SetEnabled(true);
  dialog->Timer2Timer(dialog->Timer2);
  EXPECT_EQ(dialog->L_Bytes->Caption(), "Timeout!");
  EXPECT_TRUE(dialog->UpdateRunning);
  // The clock keeps its count in the caption itself: from "60" the first call makes 61 and the run
  // goes on, the second makes 62 and ends it. The caption stays at "62" because no waiting
  // transfer is there to replace it with an outcome.
  dialog->L_Bytes->SetCaption("60");
  dialog->Timer2Timer(dialog->Timer2);
  EXPECT_TRUE(dialog->UpdateRunning);
  dialog->Timer2Timer(dialog->Timer2);
  EXPECT_EQ(dialog->L_Bytes->Caption(), "62");
  EXPECT_FALSE(dialog->UpdateRunning);
  EXPECT_FALSE(dialog->Timer2->Enabled());
}

}  // namespace
