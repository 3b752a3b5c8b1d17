// Start-up to the main window's first paint, against its floor measured in the same run: a bare
// Qt main window (QApplication, an empty QMainWindow shown) started the same way. For scale, a
// third start: a Qt main window with the least text a real one has (a menu bar of one menu and
// a label), which pays for loading the fonts and the menu bar as every window with text does. Each
// start is a child process (tests/app/bench/StartupProbe.cpp) on the platform this benchmark runs
// under: xcb when DISPLAY is set, else offscreen. Run it as a desktop session runs programs, on a
// display with a session bus: `xvfb-run -a dbus-run-session tests/bench_startup` (without a bus
// every Qt program first tries to start one, which costs each start the same tens of
// milliseconds). The label names the platform and whether there was a bus. The program starts as a
// returning user's does: a first start (catalogue seeded, sample databases placed, folders made)
// runs once before the measured ones, in a temporary home folder, with the start-up tips turned off
// (a modal box the bare window lacks).
//
// BM_StartUp: every iteration starts the bare window, the window with text and the program once
// each, the order turning. Counters, each the program's figure over the bare window's: x_bare, the
// wall time from main() to the first paint, and x_bare_cpu, the processor time the process used in
// that span (the steadier one on a busy machine); x_bare_exec and x_bare_exec_cpu, the same
// from starting the process, library loading included. Then the figures themselves in
// milliseconds: start_ms, bare_ms, start_cpu_ms, bare_cpu_ms (from main()), exec_ms,
// bare_exec_ms, exec_cpu_ms, bare_exec_cpu_ms (from the start of the process); close_ms and
// bare_close_ms, the wall time from the first paint to the end of the process (closing the
// window and the program's shut-down). x_text and x_text_cpu: the program over the window with
// text (from main()), text_ms and text_cpu_ms its figures.
//
// For min/median/max: --benchmark_repetitions=5.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Start {
  double wallMs = 0;      // main() to the first paint
  double cpuMs = 0;       // processor time in that span
  double execWallMs = 0;  // start of the process to the first paint
  double execCpuMs = 0;   // processor time in that span
  double closeMs = 0;     // first paint to the end of the process
};

// A start of `program` (with `argument` unless null) in `env`; throws when it does not report
// its first paint.
Start run(const char* program, const std::vector<std::string>& env,
          const char* argument = nullptr) {
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error(std::string("cannot start ") + program);
  }
  FILE* reader = fdopen(out[0], "r");
  char line[256] = {};
  const bool reported = std::fgets(line, sizeof line, reader) != nullptr;
  const auto painted = std::chrono::steady_clock::now();
  // The rest of its output, then its end.
  char rest[256];
  while (std::fgets(rest, sizeof rest, reader)) {
  }
  std::fclose(reader);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto ended = std::chrono::steady_clock::now();
  long long cpuNs = 0;
  long long cpuSinceMain = 0;
  long long sinceMain = 0;
  if (!reported ||
      std::sscanf(line, "painted %lld %lld %lld", &cpuNs, &cpuSinceMain, &sinceMain) != 3)
    throw std::runtime_error(std::string(program) + " did not report its first paint");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(std::string(program) + " did not end normally");
  const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  return {sinceMain / 1e6, cpuSinceMain / 1e6, ms(painted - started), cpuNs / 1e6,
          ms(ended - painted)};
}

// A home folder of its own, the program data built beside the benchmark, the platform.
struct Environment {
  QTemporaryDir dir;
  std::vector<std::string> vars;
  QByteArray platform;
  std::string label;

  Environment() {
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    const QString base = dir.path();
    for (const char* sub : {"home/Documents", "config/Velmora", "run"})
      QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(base + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    platform = qEnvironmentVariableIsEmpty("DISPLAY") ? QByteArray("offscreen") : "xcb";
    label = platform.toStdString() + (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
                                          ? ", no session bus"
                                          : ", session bus");
    const auto add = [this](const char* name, const QByteArray& value) {
      vars.push_back(std::string(name) + '=' + value.toStdString());
    };
    add("HOME", (base + QStringLiteral("/home")).toLocal8Bit());
    add("XDG_CONFIG_HOME", (base + QStringLiteral("/config")).toLocal8Bit());
    add("XDG_RUNTIME_DIR", (base + QStringLiteral("/run")).toLocal8Bit());
    add("XDG_DATA_DIRS", QByteArrayLiteral(QUARNEL_BENCH_PROGRAMDATA));
    add("QT_QPA_PLATFORM", platform);
    for (const char* name : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "PATH", "LANG"})
      if (!qEnvironmentVariableIsEmpty(name)) add(name, qgetenv(name));
    // The user has turned the start-up tips off.
    QSettings settings(base + QStringLiteral("/config/Velmora/nxQuarnel.conf"),
                       QSettings::IniFormat);
    settings.setValue(QStringLiteral("1/TMainForm/TurnOnQuarnelTipsatStartup1.Checked"), false);
    settings.setValue(QStringLiteral("1/TMainForm/TurnoffQuarnelTipsatStartup1.Checked"), true);
    settings.sync();
    run(QUARNEL_STARTUP_PROBE, vars);  // the first start
  }
};

Environment& environment() {
  static Environment e;
  return e;
}

void BM_StartUp(benchmark::State& state) {
  const Environment& env = environment();
  Start program;
  Start bare;
  Start text;
  const auto add = [](Start& sum, const Start& one) {
    sum.wallMs += one.wallMs;
    sum.cpuMs += one.cpuMs;
    sum.execWallMs += one.execWallMs;
    sum.execCpuMs += one.execCpuMs;
    sum.closeMs += one.closeMs;
  };
  int turn = 0;
  for (auto _ : state) {
    // Each of the three goes first, second and third in turn.
    Start* const sums[3] = {&program, &bare, &text};
    for (int k = 0; k < 3; ++k) {
      const int which = (turn + k) % 3;
      Start one;
      if (which == 0) {
        one = run(QUARNEL_STARTUP_PROBE, env.vars);
        state.SetIterationTime(one.wallMs / 1000);
      } else {
        one = run(QUARNEL_STARTUP_PROBE_BARE, env.vars, which == 2 ? "text" : nullptr);
      }
      add(*sums[which], one);
    }
    ++turn;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["x_bare"] = program.wallMs / bare.wallMs;
  state.counters["x_bare_cpu"] = program.cpuMs / bare.cpuMs;
  state.counters["x_bare_exec"] = program.execWallMs / bare.execWallMs;
  state.counters["x_bare_exec_cpu"] = program.execCpuMs / bare.execCpuMs;
  state.counters["start_ms"] = program.wallMs / n;
  state.counters["bare_ms"] = bare.wallMs / n;
  state.counters["start_cpu_ms"] = program.cpuMs / n;
  state.counters["bare_cpu_ms"] = bare.cpuMs / n;
  state.counters["exec_ms"] = program.execWallMs / n;
  state.counters["bare_exec_ms"] = bare.execWallMs / n;
  state.counters["exec_cpu_ms"] = program.execCpuMs / n;
  state.counters["bare_exec_cpu_ms"] = bare.execCpuMs / n;
  state.counters["x_text"] = program.wallMs / text.wallMs;
  state.counters["x_text_cpu"] = program.cpuMs / text.cpuMs;
  state.counters["text_ms"] = text.wallMs / n;
  state.counters["text_cpu_ms"] = text.cpuMs / n;
  state.counters["close_ms"] = program.closeMs / n;
  state.counters["bare_close_ms"] = bare.closeMs / n;
  state.SetLabel(env.label);
}
BENCHMARK(BM_StartUp)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    benchmark::RunSpecifiedBenchmarks();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_startup: %s\n", e.what());
    return 1;
  }
  benchmark::Shutdown();
  return 0;
}
