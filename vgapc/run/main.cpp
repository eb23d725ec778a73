// vgapc: runs one of the programs on the emulated PC.
#include <ctype.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emu/machine.h"
#include "emu/vga_timing.h"
#include "vgapc/command_line/key_script.h"
#include "vgapc/command_line/options.h"
#include "vgapc/paths/output_file.h"
#include "vgapc/picture/blend.h"
#include "vgapc/picture/frame_files.h"
#include "vgapc/picture/perceived.h"
#include "vgapc/picture/png_writer.h"
#include "vgapc/prepare/prepare.h"
#include "vgapc/programs/programs.h"
#include "vgapc/report/report.h"
#include "vgapc/run/dos_names.h"
#include "vgapc/run/error_words.h"
#include "vgapc/run/form_check.h"
#include "vgapc/run/live.h"
#include "vgapc/run/screen_scale.h"
#include "vgapc/terminal/terminal_view.h"

namespace {

constexpr int kExitOutputFailed = vgapc::kExitOutputFailed;
// No program here ends with 64 (they use 0, 2 to 5, 100, 150 and up, 200,
// 201, 203 and 255), so a bad command line of vgapc's own stands apart.
constexpr int kExitUsage = 64;
constexpr int kExitTimeLimit = 124;
constexpr int kExitKeyStarved = 125;
constexpr int kExitBadAddress = 126;

int usage_error(const std::string& message) {
  fprintf(stderr, "vgapc: %s\nTry 'vgapc --help'.\n", message.c_str());
  return kExitUsage;
}

double seconds(emu::Time t) { return (double)t / (double)emu::kSecond; }

}  // namespace

int main(int argc, char** argv) {
  vgapc::Options o;
  std::string error;
  if (!vgapc::parse_options(argc, argv, &o, &error)) return usage_error(error);
  if (o.prepare) {
    int failed_code = kExitOutputFailed;
    switch (vgapc::prepare_command(o.args, &error, &failed_code)) {
      case vgapc::PrepareResult::kDone:
        return 0;
      case vgapc::PrepareResult::kHelp:
        o.help = true;
        break;
      case vgapc::PrepareResult::kUsage:
        return usage_error(error);
      case vgapc::PrepareResult::kFailed:
        fprintf(stderr, "vgapc: %s\n", error.c_str());
        return failed_code;
    }
  }
  if (o.help || o.version) {
    fputs((o.help ? vgapc::usage_text() : vgapc::version_text()).c_str(),
          stdout);
    return 0;
  }
  const vgapc::Program* program = vgapc::find_program(o.program);
  if (!program) return usage_error("unknown program: " + o.program);
  std::string shown_name = program->name;
  for (char& c : shown_name) c = (char)toupper((unsigned char)c);
  vgapc::Viewer viewer = vgapc::Viewer::kHueblend;
  if (!o.report.empty() && !vgapc::find_viewer(program->name, &viewer))
    return usage_error("--report compares a picture file with the screen; " +
                       shown_name + " reads none");

  emu::Machine m;
  m.power_on();
  // Files whose names DOS cannot hold go in under short names.
  std::vector<std::string> typed = o.args;
  std::vector<std::string> notes =
      vgapc::give_short_names(m.dos, shown_name, &o.args);
  std::string tail;
  if (!vgapc::build_command_tail(o.args, &tail, &error))
    return usage_error(error);
  // A run that a person watches ends when they end it: it has no time
  // limit unless one is asked for.
  emu::Time limit = o.time_limit_given || !vgapc::watched_run(o)
                        ? o.time_limit
                        : vgapc::kClockEnd;
  std::vector<emu::Key> keys;
  std::vector<std::string> key_notes;
  if (o.keys_given &&
      !vgapc::parse_key_script(o.keys, limit, &keys, &key_notes, &error))
    return usage_error(error);
  // Outputs are checked before the run, so that none is lost to a run
  // whose picture could not be written: never the picture read, nothing
  // but a regular file, nothing read-only.
  std::vector<std::string> inputs = typed;
  vgapc::Refusal refusal;
  for (const std::string* out : {&o.png, &o.report, &o.report_json})
    if (!out->empty() && !vgapc::output_allowed(*out, inputs, &refusal))
      break;
  if (refusal.words.empty() && !o.frames_dir.empty())
    vgapc::ready_frames_dir(o.frames_dir, o.force, inputs, &refusal);
  if (!refusal.words.empty()) {
    fprintf(stderr, "vgapc: %s\n", refusal.words.c_str());
    return refusal.exit_code;
  }

  if (!o.quiet) {
    std::string form = vgapc::form_check(program->name, m.dos, tail, o.args,
                                         typed);
    if (!form.empty()) notes.push_back(form);
    notes.insert(notes.end(), key_notes.begin(), key_notes.end());
    for (const std::string& n : notes) fprintf(stderr, "%s\n", n.c_str());
  }

  // The script first, then the automatic Enter; an empty list means that no
  // key comes at all.
  auto ready = [&](emu::Machine& pc) {
    pc.set_time_limit(pc.now() + limit);
    pc.bios.set_adapter(o.adapter);
    for (const emu::Key& k : keys) pc.keys.push(k);
    pc.keys.set_auto_enter(!o.keys_given || !keys.empty());
  };
  ready(m);

  // The window or the terminal, when a person is there to use them.
  vgapc::LiveFrontEnd live(o, shown_name);
  if (!live.start(m, &error)) {
    fprintf(stderr, "vgapc: %s\n", error.c_str());
    return kExitOutputFailed;
  }

  // Graphics screens in the terminal, where no window shows them.
  vgapc::TerminalView terminal_view(o.blend);
  bool pictures = vgapc::terminal_pictures_wanted(o, live.window_open(),
                                                  isatty(STDOUT_FILENO));
  std::function<std::string()> status_line;
  if (live.active()) status_line = [&live] { return live.status_words(); };
  if (pictures) terminal_view.start(live.keys_terminal(), status_line);

  // Only --frames reads the pixels of every frame; the window, the
  // perceived picture and the terminal ask the VGA for the last two when
  // they draw or take them; without any of them no pixels are wanted.
  bool want_perceived = !o.png.empty() || !o.report.empty();
  if (!o.frames_dir.empty())
    m.vga.set_pixels(emu::Pixels::kAsScanned);
  else
    m.vga.set_pixels(want_perceived || pictures || live.active()
                         ? emu::Pixels::kOnDemand
                         : emu::Pixels::kNever);
  // The picture a run on `pc` leaves, read from its VGA's recent frames;
  // the report takes the two frames behind it too.
  auto perceived_on = [&](emu::Machine& pc) {
    vgapc::PerceivedPicture p(o.blend, [&pc](int back) {
      return pc.vga.recent_graphics_frame(back);
    });
    if (!o.report.empty()) p.keep_frames();
    return p;
  };
  vgapc::PerceivedPicture perceived = perceived_on(m);
  // Where only the perceived picture asks, it asks for the last two frames
  // at a key the program takes, and at the end unless a key took one. A
  // frame that begins three of the longest frames before the first moment
  // a key can reach the program has been replaced by then; a run that ends
  // without a picture taken at a key after such a frame was turned down is
  // run again with every frame (see below).
  uint64_t turned_down = 0;
  if (want_perceived && !pictures && !live.active() && o.frames_dir.empty())
    m.vga.set_pixels_wanted([&m, &turned_down](emu::Time start) {
      bool wanted =
          m.bios.key_waiting(m) ||
          m.keys.next_key_time(m) < start + 3 * emu::vga::kLongestFrame;
      if (!wanted) turned_down++;
      return wanted;
    });
  // The report compares the last picture file the program opened; no
  // output replaces a file it opened.
  std::string opened;
  m.on_file_opened = [&](const std::string& path) {
    opened = path;
    inputs.push_back(path);
  };
  vgapc::FrameFiles frame_files(o.frames_dir, &inputs);
  uint64_t frames_shown = 0;
  m.vga.set_frame_sink([&](const emu::Frame& f) {
    frames_shown++;
    if (live.active()) live.frame_shown(m, f);
    if (pictures) {
      terminal_view.hold(live.hurrying());
      terminal_view.frame_shown(m, f);
    }
    if (want_perceived) perceived.frame_shown(f);
    if (!o.frames_dir.empty()) frame_files.frame_shown(f);
  });
  // A run that hurries to its end draws nothing, so the VGA makes no pixels
  // meanwhile unless an output wants them; a key read is a moment between
  // the VGA's work on lines, where the policy may change.
  bool may_hold_pixels = pictures && !want_perceived && o.frames_dir.empty();
  bool pixels_held = false;
  m.on_key_consumed = [&] {
    if (want_perceived) perceived.key_consumed(m.vga.graphics_mode());
    if (may_hold_pixels && live.hurrying() != pixels_held) {
      pixels_held = live.hurrying();
      m.vga.set_pixels(pixels_held ? emu::Pixels::kNever
                                   : emu::Pixels::kOnDemand);
    }
  };
  m.mirror.set_sink([&](const std::string& text) {
    // Text written once text mode is back goes to the terminal's own
    // screen, even before the first text frame is shown.
    if (pictures && !m.vga.graphics_mode()) terminal_view.finish();
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
  });

  program->reset();
  emu::Time start = m.now();
  auto wall_start = std::chrono::steady_clock::now();
  emu::RunResult result = emu::run_program(m, program->entry, tail.c_str());
  // The picture of a run that no key took is its last two graphics frames,
  // which may have been turned down: the emulated PC is deterministic, so
  // the same run again with every frame made shows them, and nothing else
  // of it goes out.
  std::unique_ptr<emu::Machine> again;
  if (turned_down > 0 && !perceived.taken()) {
    again.reset(new emu::Machine);
    emu::Machine& pc = *again;
    pc.power_on();
    std::vector<std::string> args = typed;
    vgapc::give_short_names(pc.dos, shown_name, &args);
    ready(pc);
    pc.vga.set_pixels(emu::Pixels::kOnDemand);
    perceived = perceived_on(pc);
    pc.vga.set_frame_sink(
        [&](const emu::Frame& f) { perceived.frame_shown(f); });
    pc.on_key_consumed = [&] {
      perceived.key_consumed(pc.vga.graphics_mode());
    };
    pc.mirror.set_sink([](const std::string&) {});
    program->reset();
    emu::run_program(pc, program->entry, tail.c_str());
  }
  frame_files.finish();
  double wall = std::chrono::duration<double>(
                    std::chrono::steady_clock::now() - wall_start)
                    .count();
  terminal_view.finish();
  live.finish();
  fflush(stdout);

  int status = result.exit_code;
  switch (result.stop) {
    case emu::Stop::kExit:
      // The program's own line stays as it is; the words come beside it.
      if (int n = program->run_time_error())
        fprintf(stderr, "%s\n",
                vgapc::run_time_error_line(shown_name, n).c_str());
      break;
    case emu::Stop::kTimeLimit:
      if (limit >= vgapc::kClockEnd)
        fprintf(stderr,
                "vgapc: stopped: the program ran to the end of the virtual "
                "clock (2^63 ps, about 106 days)\n");
      else
        fprintf(stderr,
                "vgapc: stopped: the program ran past the time limit of %g "
                "s of virtual time\n",
                o.time_limit_seconds);
      status = kExitTimeLimit;
      break;
    case emu::Stop::kKeyStarved:
      fprintf(stderr,
              "vgapc: stopped: the program waits for a key and no more keys "
              "will come\n");
      status = kExitKeyStarved;
      break;
    case emu::Stop::kBadAddress:
      fprintf(stderr,
              "vgapc: stopped: the program passed control to an address "
              "where no code lives\n");
      status = kExitBadAddress;
      break;
  }

  if (o.stats) {
    double virt = seconds(m.now() - start);
    fprintf(stderr,
            "vgapc: %.6f s virtual, %llu frames, %.6f s wall, %.2f virtual s "
            "per wall s\n",
            virt, (unsigned long long)frames_shown, wall,
            wall > 0 ? virt / wall : 0.0);
  }

  bool outputs_ok = true;
  if (frame_files.failed()) {
    fprintf(stderr, "vgapc: %s\n", frame_files.error().c_str());
    outputs_ok = false;
  }
  if (!o.png.empty()) {
    vgapc::Picture p;
    // The sheet takes its own copy of the picture later.
    if (!(o.report.empty() ? perceived.take_picture(&p)
                           : perceived.picture(&p))) {
      fprintf(stderr,
              "vgapc: %s not written: the program showed no two graphics "
              "frames\n",
              o.png.c_str());
      outputs_ok = false;
    } else {
      // Unscaled, the picture goes out as it is, without a copy.
      if (o.png_scale != vgapc::PngScale::kNone)
        p = vgapc::scale_screen(p, o.png_scale);
      if (!vgapc::write_png(o.png, p.width, p.height, p.rgb.data(), &error,
                            inputs)) {
        fprintf(stderr, "vgapc: %s\n", error.c_str());
        outputs_ok = false;
      }
    }
  }
  if (!o.report.empty() &&
      !vgapc::write_report(viewer, opened, o.report_source, perceived,
                           o.report, o.report_json, o.max_pixels, &error)) {
    fprintf(stderr, "vgapc: %s not written: %s\n", o.report.c_str(),
            error.c_str());
    outputs_ok = false;
  }
  if (!outputs_ok) {
    if (result.stop == emu::Stop::kExit)
      fprintf(stderr, "vgapc: (the program's exit code was %d)\n", status);
    return kExitOutputFailed;
  }
  return status;
}
