// The end of the run by a console event (the console window closed, the
// user logging off, the system shutting down) comes on a thread of its own.
// The steps that must not be cut in two by it (a new file losing its
// delete-on-close mark and taking its name) hold this lock; the event's
// handler takes it before it runs the clean-ups and ends the process.
#ifndef KELVRN_PLATFORM_WINDOWS_RUN_END_H_
#define KELVRN_PLATFORM_WINDOWS_RUN_END_H_

namespace kelvrn::platform::windows {

class RunEndHeld {
 public:
  RunEndHeld();
  ~RunEndHeld();
  RunEndHeld(const RunEndHeld&) = delete;
  RunEndHeld& operator=(const RunEndHeld&) = delete;
};

}  // namespace kelvrn::platform::windows

#endif  // KELVRN_PLATFORM_WINDOWS_RUN_END_H_
