"""Printing a contact's notes through the real program on a real printer: a
cups-pdf queue of CUPS. The PDF that comes out is read back with pdfinfo and
pdftotext and checked against the printing rule: the page, the orientation,
the margins, the lines as wrapped at blanks with the printer's own font
metrics, the hard breaks, the page break.

Needs a running CUPS with a cups-pdf queue (scripts/cups-pdf-printer.sh sets
one up as the default printer). Without one the tests are skipped, saying
why; with TW_REQUIRE_PRINTER=1 (as in CI) that is a failure instead."""
import os
import pwd
import re
import shutil
import statistics
import time
import unittest
import uuid

from harness import Program, run, wait_for

TPP = 15  # twips a pixel at 96 dots per inch
PT = 20  # twips a point
MARGIN = 1000 / PT  # left and top margin, in points
BOTTOM_SPACE = 1200 / PT
SIDE_SPACE = 2000 / PT
PAPER = {"A4": (595, 842), "Letter": (612, 792), "Legal": (612, 1008)}
CUPS_PDF_CONF = "/etc/cups/cups-pdf.conf"


def slot_point(column, index):
    """The middle of a board slot, in pixels of the main window (96-DPI layout)."""
    frame_left = [36, 2736, 5436][column - 1]
    shift = 15 * ((index + 3) // 5) - 30
    return (frame_left + 36 + 1284) // TPP, (36 + 432 + 252 * index + shift + 120) // TPP


def print_point(fraction):
    """A point on the editor's print button (7884, 7740, 1280 x 300 twips at 96
    DPI), `fraction` of its width from its left edge, in pixels."""
    return int((7884 + 1280 * fraction) / TPP), (7740 + 150) // TPP


def pdf_queue():
    """The cups-pdf queue to print on and why there is none: the default
    printer when it is one, else any cups-pdf queue (named to the program by
    PRINTER, so that nothing goes to a real printer)."""
    if not shutil.which("lpstat") or not shutil.which("pdftotext"):
        return None, "CUPS and poppler-utils are not installed"
    if not os.path.exists(CUPS_PDF_CONF):
        return None, "cups-pdf is not installed (printer-driver-cups-pdf)"
    status = run("lpstat", "-r", check=False).stdout
    if "scheduler is running" not in status:
        return None, "the CUPS scheduler is not running (see scripts/cups-pdf-printer.sh)"
    devices = dict(re.findall(r"^device for ([^:]+): (\S+)", run("lpstat", "-v", check=False).stdout,
                              re.M))
    queues = [q for q, uri in devices.items() if uri.startswith("cups-pdf:")]
    default = re.search(r"system default destination: (\S+)", run("lpstat", "-d", check=False).stdout)
    if default and default.group(1) in queues:
        return default.group(1), None
    if queues:
        return queues[0], None
    return None, "CUPS has no cups-pdf queue (see scripts/cups-pdf-printer.sh)"


def out_folder():
    """Where cups-pdf puts the jobs of this user: the Out line of its
    configuration, ${HOME} and ${USER} those of the job's owner."""
    out = "${HOME}/PDF"
    with open(CUPS_PDF_CONF, errors="replace") as f:
        for line in f:
            m = re.match(r"\s*Out\s+(\S.*?)\s*$", line)
            if m:
                out = m.group(1)
    user = pwd.getpwuid(os.getuid())
    return out.replace("${HOME}", user.pw_dir).replace("${USER}", user.pw_name)


def queue_paper(queue):
    """The queue's default paper size in points, (width, height), or None."""
    out = run("lpoptions", "-p", queue, "-l", check=False).stdout
    m = re.search(r"^PageSize/[^:]*:.*\*(\S+)", out, re.M)
    return PAPER.get(m.group(1)) if m else None


def pdf_info(path):
    out = run("pdfinfo", path).stdout
    pages = int(re.search(r"^Pages:\s+(\d+)", out, re.M).group(1))
    w, h = re.search(r"^Page size:\s+([\d.]+) x ([\d.]+) pts", out, re.M).groups()
    rot = int(re.search(r"^Page rot:\s+(\d+)", out, re.M).group(1))
    return pages, (float(w), float(h)), rot


class Word:
    """A word of the page, in points of the page as the job lays it out."""

    def __init__(self, text, x0, top, x1, bottom):
        self.text, self.x0, self.top, self.x1, self.bottom = text, x0, top, x1, bottom


def page_words(path, landscape):
    """The words of each page, turned into the job's orientation: a landscape
    job comes out on upright paper with its text running upwards, its top
    along the paper's left edge."""
    html = run("pdftotext", "-bbox", path, "-").stdout
    pages = []
    for page in re.findall(r"<page width=\"([\d.]+)\" height=\"([\d.]+)\">(.*?)</page>", html, re.S):
        paper_h = float(page[1])
        words = []
        for x0, y0, x1, y1, text in re.findall(
                r'<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">'
                r"(.*?)</word>", page[2]):
            x0, y0, x1, y1 = map(float, (x0, y0, x1, y1))
            text = text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">")
            if landscape:
                words.append(Word(text, paper_h - y1, x0, paper_h - y0, x1))
            else:
                words.append(Word(text, x0, y0, x1, y1))
        pages.append(words)
    return pages


def page_lines(words):
    """The words of one page grouped into lines, top to bottom, left to right."""
    lines = []
    for w in sorted(words, key=lambda w: (round(w.top, 1), w.x0)):
        if lines and abs(lines[-1][0].top - w.top) < 1:
            lines[-1].append(w)
        else:
            lines.append([w])
    return lines


def line_text(line):
    return " ".join(w.text for w in line)


def notes_text(marker):
    """The notes of the contact: a wrapped paragraph, a blank line, a word
    longer than the page, characters of Windows-1252 outside ASCII, and enough
    short lines for a second page; typed text follows them in the box."""
    words = []
    lengths = [3, 7, 2, 11, 5, 9, 4, 1, 8, 6, 13, 2, 5, 10, 3, 6]
    for i in range(130):
        n = lengths[i % len(lengths)]
        words.append(("w%d" % i + "abcdefghijklmnopqrstuvwxyz")[:max(n, len("w%d" % i))])
    lines = [marker + " notes printed from the editor",
             " ".join(words),
             "",
             "After a blank line: Caf\u00e9 cr\u00e8me 20 \u20ac \u2013 na\u00efve",
             "L" + "o" * 298 + "ng",
             ]
    lines += ["Row %02d of the list" % i for i in range(1, 71)]
    return "\r\n".join(lines) + "\r\n\r\n", words


TYPED = "Typed before printing"


class Printing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.queue, reason = pdf_queue()
        if reason:
            if os.environ.get("TW_REQUIRE_PRINTER") == "1":
                raise AssertionError("printing cannot be tested: " + reason)
            raise unittest.SkipTest(reason)
        cls.out = out_folder()
        cls.paper = queue_paper(cls.queue)

    def setUp(self):
        # Digits only: a pair such as "ff" is set as a ligature, which comes
        # out of cups-pdf's PostScript step without its text, so the marker
        # would not be found in the PDF.
        self.marker = "N%012d" % (uuid.uuid4().int % 10**12)
        self.notes, self.words = notes_text(self.marker)
        self.p = Program()
        self.addCleanup(self.p.cleanup)
        env = self.p.env()
        env["PRINTER"] = self.queue
        self.p.env = lambda: env
        self.p.start()  # a first start: shown centred
        self.assertTrue(wait_for(lambda: self.p.windows(visible_only=True)))
        self.window = self.p.windows()[0]
        # The editor reads the notes from the file when it opens; they are
        # the notes of a contact (an empty slot shows none).
        folder = self.p.common if self.p.settings()[-1] == 1 else self.p.private
        with open(os.path.join(folder, "Group0.0"), "wb") as f:
            f.write(self.notes.encode("cp1252"))
        name = b"Printed".ljust(60, b" ")
        with open(os.path.join(folder, "Group0.dat"), "r+b") as f:
            f.seek(4)
            f.write(name)
        run("xdotool", "windowactivate", "--sync", str(self.window), check=False)
        time.sleep(0.3)

    def open_editor(self):
        x, y = slot_point(1, 0)
        run("xdotool", "mousemove", "--window", str(self.window), str(x), str(y))
        time.sleep(0.1)
        run("xdotool", "click", "1")

        def find():
            for w in self.p.windows_named("^Contact", visible_only=True):
                return w
            return None
        editor = wait_for(find, timeout=5)
        self.assertTrue(editor, "the contact editor did not open")
        run("xdotool", "windowactivate", "--sync", str(editor), check=False)
        time.sleep(0.3)
        return editor

    def click(self, window, point):
        run("xdotool", "mousemove", "--window", str(window), str(point[0]), str(point[1]))
        time.sleep(0.1)
        run("xdotool", "click", "1")

    def wait_for_pdf(self, before):
        """The PDF of this test's job, once cups-pdf has written it whole."""
        def find():
            if not os.path.isdir(self.out):
                return None
            for name in os.listdir(self.out):
                path = os.path.join(self.out, name)
                if name in before or not name.endswith(".pdf"):
                    continue
                text = run("pdftotext", path, "-", check=False)
                if text.returncode == 0 and self.marker in text.stdout:
                    return path
            return None
        path = wait_for(find, timeout=90, step=0.5)
        if not path:
            # What did come out, to tell a job that never came from one that
            # came out otherwise than expected.
            firsts = []
            for name in sorted(set(os.listdir(self.out)) - before if os.path.isdir(self.out) else []):
                text = run("pdftotext", os.path.join(self.out, name), "-", check=False).stdout
                firsts.append("%s: %r" % (name, text.strip().split("\n")[0][:60]))
            jobs = run("lpstat", "-W", "all", "-o", self.queue, check=False).stdout
            self.fail("no PDF of the job (%s) appeared in %s; new files: %s; jobs of %s:\n%s"
                      % (self.marker, self.out, firsts or "none", self.queue, jobs[-2000:]))
        self.addCleanup(lambda: os.path.exists(path) and os.unlink(path))
        return path

    def print_and_read(self, editor, fraction):
        before = set(os.listdir(self.out)) if os.path.isdir(self.out) else set()
        self.click(editor, print_point(fraction))
        return self.wait_for_pdf(before)

    def check_printout(self, path, landscape):
        pages, paper, rot = pdf_info(path)
        # The paper comes out upright; a landscape job turns the text on it.
        self.assertEqual(rot, 0)
        self.assertLess(paper[0], paper[1])
        if self.paper:
            self.assertAlmostEqual(paper[0], self.paper[0], delta=1)
            self.assertAlmostEqual(paper[1], self.paper[1], delta=1)
        width, height = (paper[1], paper[0]) if landscape else paper
        limit = width - SIDE_SPACE

        words = page_words(path, landscape)
        self.assertEqual(len(words), pages)
        for w in words[0]:
            if len(w.text) > 3:
                # Words run along the lines of the job's page.
                self.assertGreater(w.x1 - w.x0, w.bottom - w.top, w.text)
        lines = [page_lines(p) for p in words]
        first = lines[0][0]
        self.assertAlmostEqual(first[0].x0, MARGIN, delta=0.5)
        # pdftotext's box of a line begins a little below the line's top.
        offset = first[0].top - MARGIN
        self.assertTrue(0 <= offset < 4, offset)
        pitch = statistics.median(b[0].top - a[0].top for a, b in zip(lines[0], lines[0][1:]))
        self.assertAlmostEqual(pitch * PT, 279, delta=15)  # 12 points and the font's leading

        all_lines = [l for p in lines for l in p]
        texts = [line_text(l) for l in all_lines]
        self.assertEqual(texts[0], self.marker + " notes printed from the editor")

        # The paragraph, wrapped at blanks by the printer's measure.
        i = 1
        para = []
        while texts[i] != "After a blank line: Caf\u00e9 cr\u00e8me 20 \u20ac \u2013 na\u00efve":
            para.append(all_lines[i])
            i += 1
        self.assertEqual(" ".join(line_text(l) for l in para), " ".join(self.words))
        self.assertGreater(len(para), 2)
        gaps = [b.x0 - a.x1 for l in para for a, b in zip(l, l[1:])]
        blank = statistics.median(gaps)
        for line, following in zip(para, para[1:]):
            self.assertAlmostEqual(line[0].x0, MARGIN, delta=0.5)
            right = line[-1].x1 - MARGIN
            if len(line) > 1:
                # The line and the blank after it fit: no earlier wrap.
                self.assertLessEqual(right + blank, limit + 1, line_text(line))
            # With the next word and its blank it did not fit.
            nxt = following[0]
            self.assertGreater(right + blank + (nxt.x1 - nxt.x0) + blank, limit - 1,
                               line_text(line))
        # The blank line stays blank: two lines down to the next text.
        self.assertAlmostEqual(all_lines[i][0].top - para[-1][0].top, 2 * pitch, delta=0.5)

        # The long word prints unbroken on a line of its own, past the margin
        # to the edge of the page.
        long_line = all_lines[i + 1]
        self.assertEqual(len(long_line), 1)
        self.assertTrue(("L" + "o" * 298 + "ng").startswith(long_line[0].text))
        self.assertGreater(long_line[0].x1, width - SIDE_SPACE / 2)

        rows = texts[i + 2:]
        self.assertEqual(rows, ["Row %02d of the list" % n for n in range(1, 71)] + [TYPED])
        # A new page begins before a line that would begin below the page
        # height less 1200 twips, and at the top margin.
        for p in lines[:-1]:
            last_top = p[-1][0].top - offset
            self.assertLessEqual(last_top, height - BOTTOM_SPACE + 0.5)
            self.assertGreater(last_top + pitch, height - BOTTOM_SPACE - 0.5)
        for p in lines[1:]:
            self.assertAlmostEqual(p[0][0].top - offset, MARGIN, delta=0.5)
        # The typed line follows the notes' blank line; nothing comes after.
        self.assertAlmostEqual(all_lines[-1][0].top - all_lines[-2][0].top, 2 * pitch, delta=0.5)
        return pages

    def test_left_half_prints_portrait_and_right_half_landscape(self):
        editor = self.open_editor()
        # Text typed into the box and not saved is printed too.
        self.click(editor, ((2736 + 3000) // TPP, (72 + 3000) // TPP))
        run("xdotool", "key", "ctrl+End")
        run("xdotool", "type", "--delay", "10", TYPED)

        portrait = self.print_and_read(editor, 0.25)
        self.assertEqual(self.check_printout(portrait, landscape=False), 2)
        landscape = self.print_and_read(editor, 0.75)
        self.assertGreaterEqual(self.check_printout(landscape, landscape=True), 3)
        # Nothing went wrong: no message box over the editor.
        self.assertEqual([w for w in self.p.windows_named(None, visible_only=True)
                          if self.p.title(w) == " Tarnwick Contacts"], [])

    def test_empty_notes_print_nothing(self):
        editor = self.open_editor()
        self.click(editor, ((2736 + 3000) // TPP, (72 + 3000) // TPP))
        run("xdotool", "key", "ctrl+a", "Delete")
        before = set(os.listdir(self.out)) if os.path.isdir(self.out) else set()
        last_job = self.last_job()
        self.click(editor, print_point(0.25))
        time.sleep(3)
        self.assertEqual(self.last_job(), last_job, "a job was sent")
        after = set(os.listdir(self.out)) if os.path.isdir(self.out) else set()
        self.assertEqual(after, before)

    def last_job(self):
        """The number of the queue's newest job, done or not (0 for none)."""
        out = run("lpstat", "-W", "all", "-o", self.queue, check=False).stdout
        ids = [int(n) for n in re.findall(r"^%s-(\d+)\s" % re.escape(self.queue), out, re.M)]
        return max(ids, default=0)


if __name__ == "__main__":
    unittest.main()
