#!/usr/bin/env bash
# Starts Quarnel on a virtual X display, waits for its main window and saves a screenshot.
#
#   tools/screenshot.sh [output.png] [main|catalogue|backup|database|dcf|minemodel|assumptions|
#                                     projects|seams|areas|setup|setup2|setup3|options|help|minedata|
#                                     reports|chart|firstreport|about]
#   tools/screenshot.sh [output-folder] exchange
#
# The picture goes to /tmp/quarnel-screenshot.png unless a file is named; its path is printed.
# Uses the program built in build-dev/ or build/ (with the program data built beside it), or
# else the installed /usr/local/bin/quarnel. It runs as a first start in a temporary home
# folder, so the user's own settings and databases are never touched. With "catalogue" the
# screenshot is taken after File > Select Database has opened the catalogue window; with
# "backup" after the catalogue's Back-up button has backed up its first database into the
# default folder (the back-up window closed again); with "database" after the catalogue's first database (a sample) has been opened and the catalogue
# closed again; with "dcf" after the main window's Reports command has opened the DCF Calculator
# on that database and "Calculate All Areas" has valued the first seam; with "minemodel" after
# the main window's Mine Models button has shown the mine-model window on that database, moved
# to the top left corner; with "assumptions" after that window's model list has moved
# QUARNEL_MODEL_DOWN rows down (default 0) and "Add Mine Model Data Items" > "Add Mine
# Assumptions" has opened the assumptions page of the model's first section; with "projects",
# "seams" or "areas" after the main window's Projects command has opened the project window on
# that database, on its projects page, its seams sub-page or its areas sub-page, then clicked
# each point of QUARNEL_CLICKS (as for "minedata", in the project window's coordinates); with
# "minemodel" QUARNEL_CLICKS are clicked the same way in the mine-model window.
# With "exchange" the exchange windows (GIS import and export, quality import, mine-model
# exchange) are shown one page after another over a test database by the app test program
# (tests/test_app, or QUARNEL_TEST_APP) and each page is saved as a picture in the folder named.
# With "setup", "setup2" and "setup3" after File > Preferences has opened the Setup window on
# that database, at its first, second or third page; with "options" after the Delete key has
# opened the Options window and the default password has unlocked it; with "help" after Help >
# Project Tour has opened the help window at that topic; with "about" after Help > About has
# opened the About box.
# With "minedata" after Tools > Mine Data has opened the mine-data window on that database, then
# clicked each point of QUARNEL_CLICKS ("x,y x,y ...", in the window's coordinates) one second
# apart.
# With "reports" the main window's Reports command has opened the reports window on that
# database (its page QUARNEL_REPORTS_PAGE, 0 to 2, default 1); with "chart" its "&Chart" menu
# item has opened the summary chart.
# With "firstreport" a new user's first reports: the seam valued as with "dcf", the calculator
# closed, "5. Calculate Seam Report." checked and "10. Click Print/Review Report Button" pressed
# on the reports window's "Project/Seam Report" page, "Output Options" answered with the
# preview, the preview pictured (<output>-preview.png)
# and saved as <output>.pdf through its "Save PDF" button; then "&Chart" from "&Summary Report
# Tools", saved through "Save to Meta File" as <output>.svg, and the screenshot taken of it.
# QUARNEL_BIN and QUARNEL_DATA_DIRS choose another program and program-data root;
# QUARNEL_WAIT the seconds to wait for the window (default 6).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-${TMPDIR:-/tmp}/quarnel-screenshot.png}
mode=${2:-main}
wait_s=${QUARNEL_WAIT:-6}

need() {  # command package
  command -v "$1" >/dev/null 2>&1 && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$2" >/dev/null
}
need xvfb-run xvfb
need xauth xauth
need import imagemagick
case "$mode" in
  main) ;;
  catalogue | backup | database | dcf | minemodel | assumptions | projects | seams | areas | setup | setup2 | setup3 | options | help | minedata | reports | chart | firstreport | about)
    need xdotool xdotool ;;
  exchange) ;;
  *)
    echo "usage: screenshot.sh [output.png] [main|catalogue|backup|database|dcf|minemodel|assumptions|projects|seams|areas|setup|setup2|setup3|options|help|minedata|reports|chart|firstreport|about|exchange]" >&2
    exit 2
    ;;
esac

if [ "$mode" = exchange ]; then
  tests=${QUARNEL_TEST_APP:-}
  for build in "$here/build-dev" "$here/build"; do
    [ -z "$tests" ] && [ -x "$build/tests/test_app" ] && tests=$build/tests/test_app
  done
  if [ -z "$tests" ]; then
    echo "screenshot.sh: build the app tests first (cmake --build build-dev --target test_app)" >&2
    exit 1
  fi
  [ "$out" = "${TMPDIR:-/tmp}/quarnel-screenshot.png" ] && out=${TMPDIR:-/tmp}/quarnel-exchange-shots
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
  QT_QPA_PLATFORM=xcb QUARNEL_SHOT_DIR=$out \
    xvfb-run -a -s "-screen 0 1280x800x24" "$tests" --gtest_also_run_disabled_tests \
    --gtest_filter='ExchangeScreenshots.*' >/dev/null
  ls "$out"/*.png
  exit 0
fi

bin=${QUARNEL_BIN:-}
data=${QUARNEL_DATA_DIRS:-}
if [ -z "$bin" ]; then
  for build in "$here/build-dev" "$here/build"; do
    if [ -x "$build/app/quarnel" ]; then
      bin=$build/app/quarnel
      data=${data:-$build/programdata}
      break
    fi
  done
fi
if [ -z "$bin" ] && [ -x /usr/local/bin/quarnel ]; then bin=/usr/local/bin/quarnel; fi
if [ -z "$bin" ]; then
  echo "screenshot.sh: build Quarnel first (cmake --build build-dev --target quarnel programdata)" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home/Documents" "$tmp/config" "$tmp/sysconfig" "$tmp/run"
chmod 700 "$tmp/run"
case "$out" in /*) ;; *) out=$PWD/$out ;; esac

export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_CONFIG_DIRS=$tmp/sysconfig
export XDG_RUNTIME_DIR=$tmp/run TMPDIR=$tmp QT_QPA_PLATFORM=xcb
export ASAN_OPTIONS=detect_leaks=0
[ -n "$data" ] && export XDG_DATA_DIRS=$data

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$0" & pid=$!
  sleep "$1"
  if [ "$2" != main ]; then
    # The start-up tips first.
    xdotool key Escape
    sleep 0.5
  fi
  if [ "$2" != main ] && [ "$2" != help ] && [ "$2" != about ]; then
    win=$(xdotool search --name "Quarnel -- Version" | head -1)
    xdotool windowfocus --sync "$win" key --window "$win" alt+f
    sleep 0.5
    xdotool key s
    sleep 2
  fi
  if [ "$2" = backup ]; then
    cat=$(xdotool search --name "Quarnel Databases" | head -1)
    # The Back-up button, by its place in the catalogue.
    xdotool windowfocus --sync "$cat" mousemove --window "$cat" 394 40 click 1
    sleep 2
    dlg=$(xdotool search --name "Back-up Quarnel Database" | head -1)
    # "Back-up Data", then "Exit", by their places in the back-up window.
    xdotool windowfocus --sync "$dlg" mousemove --window "$dlg" 99 179 click 1
    sleep 3
    xdotool windowfocus --sync "$dlg" mousemove --window "$dlg" 469 219 click 1
    sleep 2
  fi
  case "$2" in projects | seams | areas) opens=1 ;; *) opens=0 ;; esac
  case "$2" in database | dcf | minemodel | assumptions | projects | seams | areas | setup* | options | minedata | reports | chart | firstreport) opendb=1 ;; *) opendb=0 ;; esac
  if [ "$2" = help ] || [ "$2" = about ]; then
    win=$(xdotool search --name "Quarnel -- Version" | head -1)
    xdotool windowfocus --sync "$win" key alt+h
    sleep 0.5
    if [ "$2" = help ]; then xdotool key p; else xdotool key a; fi
    sleep 2
  fi
  if [ "$opendb" = 1 ]; then
    xdotool key alt+f
    sleep 0.5
    xdotool key o
    sleep 4
    xdotool key alt+f
    sleep 0.5
    xdotool key c
    sleep 1
  fi
  if [ "$2" = dcf ] || [ "$2" = reports ] || [ "$2" = chart ] || [ "$2" = firstreport ]; then
    win=$(xdotool search --name "Quarnel -- Version" | head -1)
    # The Reports button, by its place in the main window.
    xdotool windowfocus --sync "$win" mousemove --window "$win" 117 194 click 1
    sleep 3
    rep=$(xdotool search --name "^Reports$" | head -1)
    xdotool windowmove "$rep" 0 0
    sleep 0.5
  fi
  if [ "$2" = reports ]; then
    for _ in $(seq 1 "${QUARNEL_REPORTS_PAGE:-1}"); do
      xdotool windowfocus --sync "$rep" key --window "$rep" ctrl+Tab
      sleep 0.5
    done
    sleep 1
  fi
  if [ "$2" = chart ]; then
    xdotool windowfocus --sync "$rep" key --window "$rep" alt+s
    sleep 0.5
    xdotool key c
    sleep 3
  fi
  if [ "$2" = dcf ] || [ "$2" = firstreport ]; then
    for _ in 1 2; do
      xdotool windowfocus --sync "$rep" key --window "$rep" ctrl+Tab
      sleep 0.5
    done
    # "6. Calculate DCF", by its place on the "DCF Reports" page of the reports window.
    xdotool windowfocus --sync "$rep" mousemove --window "$rep" 968 143 click 1
    sleep 3
    calc=$(xdotool search --name "DCF Calculator" | head -1)
    # "Calculate All Areas, LPU DCF Reports", by its place in the calculator.
    xdotool windowfocus --sync "$calc" mousemove --window "$calc" 890 272 click 1
    sleep "$1"
    sleep "$1"
  fi
  if [ "$2" = firstreport ]; then
    xdotool key --window "$calc" Escape
    sleep 1
    xdotool windowfocus --sync "$rep" key --window "$rep" ctrl+shift+Tab
    sleep 0.5
    # The report title, "5. Calculate Seam Report." and "10. Click Print/Review Report
    # Button", by their places on the page.
    xdotool mousemove --window "$rep" 552 136 click 1
    xdotool type --delay 30 "Dodaruzi Ridge -- first seam report"
    xdotool mousemove --window "$rep" 338 210 click 1
    sleep 0.3
    xdotool mousemove --window "$rep" 956 236 click 1
    # "Output Options" once the seam is summed: the preview, chosen at first.
    for _ in $(seq 1 120); do
      xdotool search --name "^Output Options$" >/dev/null 2>&1 && break
      sleep 0.5
    done
    xdotool windowfocus --sync "$(xdotool search --name "^Output Options$" | head -1)" key Return
    sleep "$1"
    import -window root "${3%.png}-preview.png"
    pv=$(xdotool search --name "Report Preview" | head -1)
    # "Save as PDF...", by its place in the preview; the file name typed into the dialog.
    xdotool windowfocus --sync "$pv" mousemove --window "$pv" 504 22 click 1
    sleep 2
    xdotool type --delay 30 "${3%.png}.pdf"
    xdotool key Return
    sleep 3
    xdotool windowfocus --sync "$pv" key --window "$pv" Escape
    sleep 1
    xdotool windowfocus --sync "$rep" key --window "$rep" alt+s
    sleep 0.5
    xdotool key c
    sleep 3
    chart=$(xdotool search --name "Summary Charting" | head -1)
    # "&File" > "Save to Meta File", the file name typed into the dialog.
    xdotool windowfocus --sync "$chart" key --window "$chart" alt+f
    sleep 0.5
    xdotool key Return
    sleep 2
    xdotool type --delay 30 "${3%.png}.svg"
    xdotool key Return
    sleep 2
  fi
  if [ "$2" = minemodel ] || [ "$2" = assumptions ]; then
    win=$(xdotool search --name "Quarnel -- Version" | head -1)
    # The Mine Models button, by its place in the main window.
    xdotool windowfocus --sync "$win" mousemove --window "$win" 522 137 click 1
    sleep 3
    mm=$(xdotool search --name "^Mine Model$" | head -1)
    xdotool windowmove --sync "$mm" 0 0
    sleep 1
    if [ "$2" = minemodel ]; then
      for point in $5; do
        xdotool mousemove --window "$mm" "${point%,*}" "${point#*,}" click 1
        sleep 1
      done
    fi
  fi
  if [ "$2" = assumptions ]; then
    # The first row of the model list, then down the list.
    xdotool windowfocus --sync "$mm" mousemove --window "$mm" 170 122 click 1
    for _ in $(seq 1 "$4"); do xdotool key Down; sleep 0.3; done
    sleep 1
    # "Add Mine Model Data Items", then its fourth entry.
    xdotool mousemove --window "$mm" 95 702 click 1
    sleep 0.5
    xdotool key Down Down Down Down Return
    sleep 2
  fi
  if [ "$opens" = 1 ]; then
    win=$(xdotool search --name "Quarnel -- Version" | head -1)
    # The Projects button, by its place in the main window.
    xdotool windowfocus --sync "$win" mousemove --window "$win" 319 136 click 1
    sleep 3
    prj=$(xdotool search --name "^Projects$" | head -1)
    xdotool windowactivate --sync "$prj" 2>/dev/null || true
    # The page tabs, by their places in the project window.
    if [ "$2" != projects ]; then
      xdotool mousemove --window "$prj" 215 66 click 1
      sleep 1
    fi
    if [ "$2" = areas ]; then
      xdotool mousemove --window "$prj" 227 94 click 1
      sleep 2
    fi
    for point in $5; do
      xdotool mousemove --window "$prj" "${point%,*}" "${point#*,}" click 1
      sleep 1
    done
  fi
  case "$2" in setup*)
    win=$(xdotool search --name "Quarnel -- Version" | head -1)
    xdotool windowfocus --sync "$win" key alt+f
    sleep 0.5
    xdotool key p
    sleep 2
    pages=${2#setup}
    for _ in $(seq 2 "${pages:-1}"); do
      xdotool key ctrl+Tab
      sleep 1
    done
    ;;
  esac
  if [ "$2" = options ]; then
    win=$(xdotool search --name "Quarnel -- Version" | head -1)
    xdotool windowfocus --sync "$win" key Delete
    sleep 2
    xdotool type --delay 50 "Rixo*~"
    xdotool key Tab space
    sleep 2
  fi
  if [ "$2" = minedata ]; then
    win=$(xdotool search --name "Quarnel -- Version" | head -1)
    # Tools (the menu before Help, the last), then "&Mine Data".
    xdotool windowfocus --sync "$win" key alt+f
    sleep 0.5
    xdotool key Left Left
    sleep 0.5
    xdotool key m
    sleep 3
    data=$(xdotool search --name "Mine Data, Haul Cost" | head -1)
    for point in $5; do
      xdotool windowfocus --sync "$data" mousemove --window "$data" "${point%,*}" "${point#*,}" click 1
      sleep 1
    done
  fi
  import -window root "$3"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' "$bin" "$wait_s" "$mode" "$out" "${QUARNEL_MODEL_DOWN:-0}" "${QUARNEL_CLICKS:-}"
echo "$out"
