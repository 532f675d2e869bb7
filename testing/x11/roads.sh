#!/usr/bin/env bash
# Korvex and KorvexBuilder as a person meets them, under a real X server with real key and mouse events (XTEST,
# through xdotool). Korvex: the sign-in, an invoice typed by keys with an unknown item refused, the program minimised
# and restored (the window that had the focus comes back on top with it), Ctrl+F in its grid, Next on the last
# invoice, the invoice printed on a machine without a printer (a PDF, read back with pdftotext), Alt+X closing, and
# the Day Book sent to a workbook (its sheet XML read with unzip). KorvexBuilder, with Korvex still running:
# Korvex's menu explorer never above its windows, the document's own Save clicked on the design surface, and a
# label's caption typed into the inspector, committed with Enter and saved. A window manager (openbox) stacks and
# focuses the windows as on a desktop. The company file is checked with SQL. Keys go at a person's pace; every wait
# is for a condition (a window appearing or going), with a time limit.
#   roads.sh <Korvex> <KorvexBuilder> <KorvexDemo> <work folder>    run inside xvfb-run, whose server DISPLAY names
set -euo pipefail
korvex=$1 builder=$2 demo=$3 work=$4
[[ -n ${DISPLAY:-} ]] || { echo "roads.sh: no DISPLAY (run it inside xvfb-run)" >&2; exit 2; }
rm -rf "$work"
mkdir -p "$work/home" "$work/run" "$work/out"
chmod 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run KORVEX_REGISTRY=$work/registry.ini
export KORVEX_INSTANCE=korvex-x11-$$ LC_ALL=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=xcb
root=$work/demo/Fennmark/Korvex
company=$root/DATA/DEMO.mdb
pid=
korvexpid=
wm=
step=start

finish() {
  local status=$?
  if [[ $status -ne 0 ]]; then
    echo "FAILED at: $step" >&2
    echo "--- windows shown:" >&2
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do echo "  $(xdotool getwindowname "$w" 2>/dev/null)" >&2; done
  fi
  for p in $pid $korvexpid $wm; do
    if kill -0 "$p" 2>/dev/null; then
      kill "$p" 2>/dev/null || true
      wait "$p" 2>/dev/null || true
    fi
  done
  if [[ $status -ne 0 ]]; then
    echo "--- the program's output:" >&2
    tail -n 30 "$work/korvex.log" >&2 2>/dev/null || true
  fi
}
trap finish EXIT
fail() { echo "roads.sh: $*" >&2; exit 1; }
# A person's pace: a key every 150 ms.
keys() { xdotool key --delay 150 "$@"; }
typed() { xdotool type --delay 150 -- "$1"; }
sql() { sqlite3 -batch -noheader "$company" "$1"; }

# The first visible window whose name matches, other than the ids given; waits for it up to 30 s.
window() {
  local name=$1; shift
  local end=$((SECONDS + 30)) id
  while ((SECONDS < end)); do
    for id in $(xdotool search --onlyvisible --name "$name" 2>/dev/null); do
      [[ " $* " == *" $id "* ]] || { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  fail "no window \"$name\" appeared"
}
# The ids of the program's windows on the screen.
shown() { xdotool search --onlyvisible --class Korvex 2>/dev/null || true; }
# The first window of the program on the screen that is none of the ids given, whatever its name; waits up to 30 s.
new_window() {
  local end=$((SECONDS + 30)) id
  while ((SECONDS < end)); do
    for id in $(shown); do
      [[ " $* " == *" $id "* ]] || { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  fail "no new window appeared"
}
# Waits up to 30 s until the window is no longer shown.
gone() {
  local end=$((SECONDS + 30))
  while xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1"; do
    ((SECONDS < end)) || fail "the window $(xdotool getwindowname "$1" 2>/dev/null) stays"
    sleep 0.1
  done
}
focus() { xdotool windowfocus --sync "$1"; }
# A message box of the program answered with its default button: a message is named after the program as its
# main window may be, a question "Confirm". The newest such window is the box.
answer() {
  local box
  window "${1:-^Korvex$}" "$main" >/dev/null
  box=$(xdotool search --onlyvisible --name "${1:-^Korvex$}" | grep -vx "$main" | sort -n | tail -n 1)
  focus "$box"
  keys Return
  gone "$box"
}
# Waits up to 30 s for a file to be written.
written() {
  local end=$((SECONDS + 30))
  until [[ -s $1 ]]; do ((SECONDS < end)) || fail "no file $1"; sleep 0.1; done
}

step="the window manager"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
end=$((SECONDS + 30))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  ((SECONDS < end)) || fail "openbox did not start: $(cat "$work/openbox.log")"
  sleep 0.1
done
# The windows from the bottom up, as the window manager stacks them, and the one it holds active.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^[^#]*# //; s/,//g' | xargs printf '%d\n'; }
active() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | sed 's/^[^#]*# //; s/,.*//')"; }
# Succeeds when the first window lies above the second.
above() {
  local order
  order=$(stacking)
  (($(grep -nx "$1" <<<"$order" | cut -d: -f1) > $(grep -nx "$2" <<<"$order" | cut -d: -f1)))
}
# Waits up to 30 s until the window is the active one.
becomes_active() {
  local end=$((SECONDS + 30))
  until [[ $(active) == "$1" ]]; do
    ((SECONDS < end)) || fail "$(xdotool getwindowname "$(active)" 2>/dev/null) is active, not $(xdotool getwindowname "$1")"
    sleep 0.1
  done
}

step="the demo installation"
"$demo" "$root" >"$work/demo.txt"
password=$(awk '/User: korvex / {print $NF}' "$root/demo-signin.txt")
[[ -n $password ]] || fail "no password in demo-signin.txt"

# Starts the program in the installation's BIN and signs in as the demo's user, typing the project first when
# given; main is the program's main window, named as the second argument.
start_and_sign_in() {
  local program=$1 name=$2 project=${3:-} login
  (cd "$root/BIN" && exec "$program") >>"$work/korvex.log" 2>&1 &
  pid=$!
  login=$(window '^User Login$')
  main=$(window "$name")
  focus "$login"
  if [[ -n $project ]]; then
    typed "$project"
    keys Tab
  fi
  typed korvex
  keys Tab
  typed "$password"
  keys Return Return        # Enter in the password box goes to Login, which the next Enter presses
  gone "$login"
}

step="the sign-in"
start_and_sign_in "$korvex" '^Korvex$'
explorer=$(window '^Menu Explorer$')

open_option() {
  focus "$main"
  keys ctrl+F4 ctrl+a        # the option box, its last text replaced
  typed "$1"
  keys ctrl+F12
}

step="an invoice typed by keys"
open_option "Sales Invoice"
invoice=$(window '^Sales Invoice')
focus "$invoice"
keys Tab Tab                # the number and the date as they are
typed asha
keys Tab
typed 'Call first; {x} "q"'
step="the program minimised and restored"
above "$invoice" "$explorer" || fail "the menu explorer lies over the invoice"
xdotool mousemove --window "$main" 300 11 click 1     # the bar, which holds the invoice's tool bar
becomes_active "$main"
above "$invoice" "$explorer" || fail "a click on the bar brings the menu explorer over the invoice"
width=$(xdotool getwindowgeometry "$main" | awk -F'[ x]+' '/Geometry/ {print $3}')
xdotool mousemove --window "$main" $((width - 47)) 11 click 1    # the bar's minimise image
gone "$invoice"
gone "$explorer"
xdotool windowactivate "$main"     # as the task bar restores it
becomes_active "$invoice"
above "$invoice" "$explorer" || fail "after the restore the menu explorer lies over the invoice"
step="an invoice typed by keys, after the restore"
keys Tab                    # the remarks keep the focus they had: no click, no focus given by the script
typed zzz                   # no item of that name: refused, the text kept for correcting
keys Tab
answer
focus "$invoice"
typed bo
keys Tab
typed 4
keys Tab Tab
typed pa
keys Tab
typed 2
keys Tab Tab
step="Ctrl+F in the invoice's grid"
keys ctrl+f
search=$(window '^Search$')
focus "$search"
keys Escape
gone "$search"
focus "$invoice"
step="the invoice saved"
keys alt+s
answer                      # "InvoiceNo = SINV000004"
[[ $(sql "SELECT InvoiceNo || '|' || City || '|' || Remarks FROM SINVMAIN WHERE InvoiceNo = 'SINV000004'") == 'SINV000004|Pune|Call first; {x} "q"' ]] \
  || fail "the saved invoice: $(sql "SELECT InvoiceNo, City, Remarks FROM SINVMAIN ORDER BY InvoiceNo")"
lines=$(sql "SELECT i.ItemName || '|' || printf('%g|%g|%g', l.Qty, l.Rate, l.Amount) FROM SINVLINES l JOIN SINVMAIN m ON m.SINVMAINid = l.SINVMAINId JOIN ITEMS i ON i.ITEMSid = l.Item WHERE m.InvoiceNo = 'SINV000004' ORDER BY l.SINVLINESid")
[[ $lines == $'Bolt M8|4|2.5|10\nPaint 1L|2|245|490' ]] || fail "the saved lines: $lines"

step="Next on the last invoice"
focus "$invoice"
keys alt+p                  # the invoice just saved
keys alt+t                  # Next: "This is the last transaction."
answer
step="the invoice printed without a printer"
if command -v lpstat >/dev/null && lpstat -p 2>/dev/null | grep -q '^printer'; then
  echo "roads.sh: a printer is installed here, so printing to a PDF without one is left out"
else
  focus "$invoice"
  keys alt+o Down Down Return # Options > Print
  formats=$(window '^Select Format$')
  focus "$formats"
  keys space Return           # the first format, Invoice.rtf
  pdfdialog=$(window '^Print to PDF$')
  focus "$pdfdialog"
  keys ctrl+a
  typed "$work/out/invoice"
  keys Return
  gone "$pdfdialog"
  answer                      # where the PDF was written
  written "$work/out/invoice.pdf"
  text=$(pdftotext -layout "$work/out/invoice.pdf" -)
  for want in SINV000004 "Asha Traders" "Bolt M8"; do
    grep -qF -- "$want" <<<"$text" || fail "the PDF lacks \"$want\" (the screen left the last invoice?): $text"
  done
fi

step="Alt+X closing the invoice"
focus "$invoice"
keys alt+x
answer '^Confirm$'          # "Do you want to close?", Yes
gone "$invoice"

step="the Day Book sent to a workbook"
before=$(shown)
open_option "Day Book"
params=$(new_window $before)      # the parameter form
focus "$params"
keys alt+v                  # View Report, with the company's year start and today
gone "$params"
view=$(new_window $before)
focus "$view"
keys alt+o Down Down Down Down Down Return      # Options > Send To Excel
xlsxdialog=$(window '^Send To Excel$')
focus "$xlsxdialog"
keys ctrl+a
typed "$work/out/day book"
keys Return
gone "$xlsxdialog"
written "$work/out/day book.xlsx"
command -v xdg-open >/dev/null || answer        # no program opens it: where it was written
sheet=$(unzip -p "$work/out/day book.xlsx" xl/worksheets/sheet1.xml)
# The total rows keep their captions: the day's subtotal and the grand total.
for want in '>SINV000004<' ">Total +$(date +%d/%m/%Y) *<" '>Grand Total<'; do
  grep -qE -- "$want" <<<"$sheet" || fail "the workbook lacks \"$want\": $sheet"
done

step="KorvexBuilder: a label's caption typed into the inspector and committed with Enter"
korvexpid=$pid      # Korvex keeps running beside KorvexBuilder
korvexmain=$main
start_and_sign_in "$builder" '^KorvexBuilder$' DEMO
main=$(window 'Access Version$')
focus "$main"
keys ctrl+d                 # TStruct > Open > Visual Interface
open=$(window '^Open TStruct$')
focus "$open"
typed Sales
keys Return
designer=$(window '^TStruct Visual Interface$')
inspector=$(window '^Object Inspector$')
step="Korvex's menu explorer beside KorvexBuilder's windows"
for w in "$main" "$designer" "$inspector"; do
  above "$w" "$explorer" || fail "Korvex's menu explorer lies over $(xdotool getwindowname "$w")"
done
xdotool windowactivate "$korvexmain"        # back in Korvex: its bar, then its explorer, over the designer for now
becomes_active "$korvexmain"
xdotool windowactivate "$explorer"
becomes_active "$explorer"
xdotool windowactivate "$designer"          # back in the designer, which the explorer's place overlaps
becomes_active "$designer"
above "$designer" "$explorer" || fail "Korvex's menu explorer stays over the designer"
xdotool windowactivate "$main"              # KorvexBuilder's bar, which Korvex's bar now covers, from the task bar
becomes_active "$main"
step="KorvexBuilder: the label's caption"
xdotool mousemove --window "$designer" 50 10 click 1       # the document's own Save: selected, saving nothing
xdotool mousemove --window "$designer" 37 56 click 1       # the label "Invoice No", where no empty drop-down lies
xdotool mousemove --window "$inspector" 190 54 click 1     # its Caption in the inspector
keys ctrl+a
typed 'Bill No; {x}'
keys Return
xdotool mousemove --window "$main" 207 33 click 1          # the tool bar's Save
answer '^KorvexBuilder$'    # "TStruct SINV Saved Successfully"
caption=$(sql "SELECT Caption FROM LABELDETAILS WHERE Transid = 'SINV' AND Name = 'lblInvoiceNo'")
[[ $caption == 'Bill No; {x}' ]] || fail "the label's caption saved: $caption"
step=done
echo "roads.sh: every road passed"
