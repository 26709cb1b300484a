// What the UI thread did in its longest gaps. The benchmark's stall probe
// (a 1 ms timer) marks each gap's end; between two marks TurnTrace records
// each event the application delivers (the receiver's class, the event's
// type; for a QTimer also its parent's class) and each task of the
// program's message loop that runs (where it was posted from), with the
// wall and UI-thread CPU time each took. The gaps longest in wall time and
// the ones longest in CPU time keep their longest entries; Print lists them.
// Each gap and entry also tells where its wall time went when the thread was
// not running (thread_waits.h): waiting for a core, asleep in the loop's
// poll, asleep elsewhere; and Print sums that up for all the gaps over the
// goal, so that a stall of the machine's load reads apart from one of ours.
//
//   TurnTrace trace;
//   app.set_trace(&trace);          // the application's notify calls Begin/End
//                                   // around every event from then on
//   trace.Start(10);                // watches the current loop's tasks and
//                                   // its poll too; sums gaps of 10 ms or more
//   ... each probe tick: trace.OnGap(gap_wall_ms, gap_cpu_ms);
//   trace.Stop();
//   trace.Print(4);
//
// On the UI thread only. Entries hold class names and posting places as the
// static strings Qt and FROM_HERE give, so recording allocates nothing once
// the buffer has grown.

#ifndef BENCH_GUI_E2E_TURN_TRACE_H_
#define BENCH_GUI_E2E_TURN_TRACE_H_

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <QEvent>
#include <QMetaEnum>
#include <QObject>
#include <QTimer>

#include "base/location.h"
#include "base/message_loop.h"
#include "bench/gui_e2e/thread_waits.h"

class TurnTrace : public MessageLoop::TaskObserver {
 public:
  struct Entry {
    const char* receiver = nullptr;  // class name; null for a task
    const char* owner = nullptr;     // a QTimer's parent's class, or null
    int event_type = 0;
    tracked_objects::Location posted_from;
    int depth = 0;
    double wall_ms = 0;
    double cpu_ms = 0;
    double waiting_for_core_ms = 0;
    double asleep_on_x_ms = 0;  // on replies of the X server
    double asleep_ms = 0;       // elsewhere
  };
  struct Gap {
    double wall_ms = 0;
    double cpu_ms = 0;
    double at_ms = 0;       // since Start
    long step = 0;          // the wheel step it ended in
    double outside_ms = 0;  // the gap's wall time in no event nor task
    ThreadWaits::Split split;
    std::vector<Entry> longest;
  };
  typedef ThreadWaits::Sample Mark;
  // The gaps of the goal's length or more, summed.
  struct OverGoal {
    long count = 0;
    ThreadWaits::Split sum;
    std::map<std::string, long> by_cause;  // ThreadWaits::Split::Cause
  };

  static constexpr size_t kGapsKept = 5;
  static constexpr size_t kEntriesKept = 6;

  ~TurnTrace() override { Stop(); }

  void Start(double goal_ms) {
    Stop();
    by_wall_.clear();
    by_cpu_.clear();
    entries_.clear();
    over_goal_ = OverGoal();
    longest_own_ms_ = 0;
    goal_ms_ = goal_ms;
    step_ = 0;
    start_ms_ = WallMs();
    loop_ = MessageLoop::current();
    if (loop_) loop_->AddTaskObserver(this);
    waits_.Install();
    waits_.TakeLongestPoll();
    start_ = gap_start_ = waits_.Now();
    active_ = true;
  }
  void Stop() {
    if (active_) whole_ = ThreadWaits::Between(start_, waits_.Now());
    if (loop_) loop_->RemoveTaskObserver(this);
    loop_ = nullptr;
    if (active_) polls_ = waits_.polls_seen();
    if (active_) x_server_seen_ = waits_.x_server_seen();
    if (active_) x_reader_seen_ = waits_.x_reader_seen();
    waits_.Uninstall();
    active_ = false;
  }
  bool active() const { return active_; }
  void NoteStep() { ++step_; }

  // Around one delivered event: Begin before, End after. |receiver| is read
  // before the delivery, which may delete it.
  Mark Begin() {
    ++depth_;
    return waits_.Now();
  }
  void End(const Mark& mark, const char* receiver, const char* owner, int event_type) {
    --depth_;
    Entry entry;
    entry.receiver = receiver;
    entry.owner = owner;
    entry.event_type = event_type;
    Finish(mark, &entry);
  }
  static const char* ClassOf(QObject* object) { return object->metaObject()->className(); }
  static const char* OwnerOf(QObject* object) {
    QTimer* timer = qobject_cast<QTimer*>(object);
    return timer && timer->parent() ? ClassOf(timer->parent()) : nullptr;
  }

  // MessageLoop::TaskObserver.
  void WillRunTask(const tracked_objects::Location&) override { task_marks_.push_back(Begin()); }
  void DidRunTask(const tracked_objects::Location& posted_from) override {
    if (task_marks_.empty()) return;  // began before Start
    const Mark mark = task_marks_.back();
    task_marks_.pop_back();
    --depth_;
    Entry entry;
    entry.posted_from = posted_from;
    Finish(mark, &entry);
  }

  // A gap of the probe ended now: keeps it among the longest if it is one.
  void OnGap(double wall_ms, double cpu_ms) {
    if (!active_) return;
    const ThreadWaits::Sample now = waits_.Now();
    ThreadWaits::Split split = ThreadWaits::Between(gap_start_, now);
    split.longest_poll = waits_.TakeLongestPoll();
    gap_start_ = now;
    if (wall_ms >= goal_ms_) CountOverGoal(split);
    if (!split.OfTheMachine()) longest_own_ms_ = std::max(longest_own_ms_, wall_ms);
    const bool long_wall = Qualifies(by_wall_, wall_ms, &Gap::wall_ms);
    const bool long_cpu = Qualifies(by_cpu_, cpu_ms, &Gap::cpu_ms);
    if (long_wall || long_cpu) {
      Gap gap;
      gap.wall_ms = wall_ms;
      gap.cpu_ms = cpu_ms;
      gap.at_ms = WallMs() - start_ms_;
      gap.step = step_;
      gap.split = split;
      int top = 1 << 30;
      double inside = 0;
      for (const Entry& e : entries_) top = std::min(top, e.depth);
      for (const Entry& e : entries_)
        if (e.depth == top) inside += e.wall_ms;
      gap.outside_ms = std::max(0.0, wall_ms - inside);
      const size_t kept = std::min(kEntriesKept, entries_.size());
      std::partial_sort(entries_.begin(), entries_.begin() + kept, entries_.end(),
                        [](const Entry& a, const Entry& b) { return a.wall_ms > b.wall_ms; });
      gap.longest.assign(entries_.begin(), entries_.begin() + kept);
      if (long_wall) Keep(&by_wall_, gap, &Gap::wall_ms);
      if (long_cpu) Keep(&by_cpu_, gap, &Gap::cpu_ms);
    }
    entries_.clear();
  }

  // The |count| longest gaps in wall time, then those in CPU time not
  // already listed, each with what ran in it.
  void Print(size_t count) const {
    PrintWaits();
    std::printf(
        "    the longest UI-thread gaps and what ran in them (wall / UI CPU / waiting for a core /"
        " asleep on the X server / asleep elsewhere, ms):\n");
    std::vector<const Gap*> listed;
    PrintList("by wall time", by_wall_, count, &listed);
    PrintList("by UI CPU time", by_cpu_, count, &listed);
  }

  const std::vector<Gap>& longest_by_wall() const { return by_wall_; }
  // The longest gap whose largest share was not the machine's load.
  double longest_own_ms() const { return longest_own_ms_; }

 private:
  static double WallMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
  }

  void Finish(const Mark& mark, Entry* entry) {
    if (!active_) return;
    const ThreadWaits::Split split = ThreadWaits::Between(mark, waits_.Now());
    entry->depth = depth_;
    entry->wall_ms = split.wall_ms;
    entry->cpu_ms = split.cpu_ms;
    entry->waiting_for_core_ms = split.waiting_for_core_ms;
    entry->asleep_on_x_ms = split.x_reply_sleep_ms;
    entry->asleep_ms = split.poll_sleep_ms + split.other_sleep_ms;
    entries_.push_back(*entry);
  }

  void CountOverGoal(const ThreadWaits::Split& split) {
    ++over_goal_.count;
    Add(&over_goal_.sum, split);
    ++over_goal_.by_cause[split.Cause()];
  }
  static void Add(ThreadWaits::Split* sum, const ThreadWaits::Split& split) {
    sum->wall_ms += split.wall_ms;
    sum->cpu_ms += split.cpu_ms;
    sum->waiting_for_core_ms += split.waiting_for_core_ms;
    sum->poll_sleep_ms += split.poll_sleep_ms;
    sum->x_reply_sleep_ms += split.x_reply_sleep_ms;
    sum->other_sleep_ms += split.other_sleep_ms;
    sum->x_replies += split.x_replies;
    sum->x_server_delay_ms += split.x_server_delay_ms;
    sum->x_server_cpu_ms += split.x_server_cpu_ms;
    sum->x_reader_delay_ms += split.x_reader_delay_ms;
    sum->involuntary_switches += split.involuntary_switches;
    sum->kernel_ms += split.kernel_ms;
    sum->page_faults += split.page_faults;
  }
  static void PrintSplit(const char* indent, const ThreadWaits::Split& split) {
    std::printf(
        "%srunning %.1f (in the kernel %.1f, %ld page faults), waiting for a core %.1f (%ld "
        "involuntary switches), asleep in the loop's "
        "poll %.1f, asleep on the X server %.1f (%ld replies; meanwhile the server ran %.1f and "
        "waited for a core %.1f, Qt's xcb reader waited for a core %.1f), asleep elsewhere %.1f\n",
        indent, split.cpu_ms, split.kernel_ms, split.page_faults, split.waiting_for_core_ms,
        split.involuntary_switches, split.poll_sleep_ms, split.x_reply_sleep_ms, split.x_replies,
        split.x_server_cpu_ms, split.x_server_delay_ms, split.x_reader_delay_ms,
        split.other_sleep_ms);
  }
  void PrintWaits() const {
    std::printf("    where the UI thread's wall time went while scrolling (%.0f ms, ms):\n",
                whole_.wall_ms);
    PrintSplit("      ", whole_);
    if (polls_ == 0)
      std::printf("      (no poll of glib's loop seen: its sleep counts as elsewhere)\n");
    if (!x_server_seen_) std::printf("      (no X server seen: its times are not told)\n");
    if (!x_reader_seen_) std::printf("      (no xcb reader thread seen: its wait is not told)\n");
    std::printf("    the %ld UI-thread gaps of %.0f ms or more (%.1f ms in all):\n",
                over_goal_.count, goal_ms_, over_goal_.sum.wall_ms);
    if (over_goal_.count == 0) return;
    PrintSplit("      ", over_goal_.sum);
    for (const auto& [cause, count] : over_goal_.by_cause)
      std::printf("      %4ld mostly %s\n", count, cause.c_str());
  }

  static bool Qualifies(const std::vector<Gap>& kept, double value, double Gap::*field) {
    return kept.size() < kGapsKept || value > kept.back().*field;
  }
  static void Keep(std::vector<Gap>* kept, const Gap& gap, double Gap::*field) {
    auto at = std::find_if(kept->begin(), kept->end(),
                           [&](const Gap& g) { return gap.*field > g.*field; });
    kept->insert(at, gap);
    if (kept->size() > kGapsKept) kept->pop_back();
  }

  static std::string Describe(const Entry& e) {
    if (!e.receiver) {
      const char* file = e.posted_from.file_name();
      const char* slash = std::strrchr(file, '/');
      return std::string("task from ") + e.posted_from.function_name() + " (" +
             (slash ? slash + 1 : file) + ":" + std::to_string(e.posted_from.line_number()) + ")";
    }
    const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(e.event_type);
    std::string text = name ? name : "event " + std::to_string(e.event_type);
    text += std::string(" to ") + e.receiver;
    if (e.owner) text += std::string(" of ") + e.owner;
    return text;
  }

  static void PrintList(const char* title, const std::vector<Gap>& gaps, size_t count,
                        std::vector<const Gap*>* listed) {
    size_t printed = 0;
    for (const Gap& gap : gaps) {
      if (printed == count) break;
      bool seen = false;
      for (const Gap* other : *listed)
        seen = seen || (other->at_ms == gap.at_ms && other->wall_ms == gap.wall_ms);
      if (seen) continue;
      listed->push_back(&gap);
      if (printed++ == 0) std::printf("      %s:\n", title);
      std::printf("      %6.1f / %5.1f  at %.1f s, wheel step %ld; %.1f ms in no event or task\n",
                  gap.wall_ms, gap.cpu_ms, gap.at_ms / 1e3, gap.step, gap.outside_ms);
      PrintSplit("        ", gap.split);
      std::printf("        longest poll %.1f ms (timeout %d ms): %s\n", gap.split.longest_poll.ms,
                  gap.split.longest_poll.timeout_ms, gap.split.Cause());
      int top = 1 << 30;
      for (const Entry& e : gap.longest) top = std::min(top, e.depth);
      for (const Entry& e : gap.longest)
        std::printf("        %6.1f / %5.1f / %5.1f / %5.1f / %5.1f  %*s%s\n", e.wall_ms, e.cpu_ms,
                    e.waiting_for_core_ms, e.asleep_on_x_ms, e.asleep_ms, 2 * (e.depth - top), "",
                    Describe(e).c_str());
    }
  }

  bool active_ = false;
  ThreadWaits waits_;
  ThreadWaits::Sample start_;
  ThreadWaits::Sample gap_start_;
  ThreadWaits::Split whole_;
  long polls_ = 0;
  bool x_server_seen_ = false;
  bool x_reader_seen_ = false;
  double goal_ms_ = 0;
  double longest_own_ms_ = 0;
  OverGoal over_goal_;
  MessageLoop* loop_ = nullptr;
  int depth_ = 0;
  long step_ = 0;
  double start_ms_ = 0;
  std::vector<Entry> entries_;
  std::vector<Mark> task_marks_;
  std::vector<Gap> by_wall_;
  std::vector<Gap> by_cpu_;
};

#endif  // BENCH_GUI_E2E_TURN_TRACE_H_
