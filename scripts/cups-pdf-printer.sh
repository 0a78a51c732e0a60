#!/usr/bin/env bash
# Makes a cups-pdf queue "PDF" the default printer, for the printing tests:
# starts the CUPS scheduler when it is not running, (re)defines the queue and
# names it the default. Run as root (CI does); running it again changes
# nothing. The PDFs land where the Out line of /etc/cups/cups-pdf.conf says
# (by default ~/PDF of the user who printed).
set -euo pipefail
queue=PDF
ppd=lsb/usr/cups-pdf/CUPS-PDF_opt.ppd
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

running() { lpstat -r 2>/dev/null | grep -q "scheduler is running"; }

if ! running; then
  $sudo mkdir -p /run/cups
  # cupsd puts itself in the background once it listens.
  $sudo cupsd
  for _ in $(seq 100); do
    running && break
    sleep 0.1
  done
  running || { echo "cupsd did not start" >&2; exit 1; }
fi
# pdftocairo keeps the text of the job as text (other renderers garble it).
if ! out=$($sudo lpadmin -p "$queue" -v cups-pdf:/ -E -m "$ppd" \
  -o pdftops-renderer-default=pdftocairo 2>&1); then
  echo "$out" >&2
  exit 1
fi
$sudo lpoptions -d "$queue" >/dev/null
lpstat -d
