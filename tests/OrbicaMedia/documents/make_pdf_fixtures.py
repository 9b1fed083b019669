#!/usr/bin/python3
"""Writes the PDF files the PDF reader tests use into OUTDIR.

Made with Ghostscript and qpdf (the tools must be installed):
  gs.pdf          ps2pdf of a three-page PostScript file with DOCINFO
  qpdf-flat.pdf   qpdf --object-streams=disable: dictionaries on one line
  linearized.pdf  qpdf --linearize
  xrefstream.pdf  qpdf --object-streams=generate: cross-reference stream
  encrypted.pdf   qpdf --encrypt with an empty user password, AES 256 bits
Written here byte by byte (offsets computed):
  cr.pdf          CR line ends only; page tree /Count 12
  lf.pdf          LF line ends only; info values on one line
  updated.pdf     an incremental update that replaces the info dictionary
  prevloop.pdf    an update whose /Prev points at itself
  hugecount.pdf   a subsection that claims 100000000 entries
  escapes.pdf     escapes, a hex string and UTF-16BE text
  shortentries.pdf  table entries of 19 bytes (a lone LF after "n")
  streamupdate.pdf  an update whose table is a cross-reference stream (in a
                  filter we do not decode) that rewrites object 2, the info
                  dictionary of the classic table
  manypages.pdf   ps2pdf of 600 pages: one page tree dictionary of 600 kids
  longinfo.pdf    an information dictionary holding 3 KB of keywords
  indirect.pdf    information values that are indirect objects; the
                  catalogue's /Version 1.7 over the header's 1.4; dates with
                  a time zone east and west of UTC
  junk.pdf        lf.pdf behind 700 bytes of a mail header (offsets count
                  from the PDF header)
  hybrid.pdf      a classic table marking object 5 free, with an /XRefStm
                  stream (no filter) that places object 5, the info dictionary
Usage: make_pdf_fixtures.py OUTDIR
"""
import os
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

PS = b"""%!PS
[ /Title (Annual report) /Author (Jane Doe) /Subject (Money) /Keywords (report, money)
  /Creator (orbica-tests) /CreationDate (D:20031218100500+08'00') /ModDate (D:20040102030405Z) /DOCINFO pdfmark
/Helvetica findfont 12 scalefont setfont
72 720 moveto (Page one) show showpage
72 720 moveto (Page two) show showpage
72 720 moveto (Page three) show showpage
"""


def path(name):
    return os.path.join(out, name)


with open(path("doc.ps"), "wb") as f:
    f.write(PS)
subprocess.run(["ps2pdf", path("doc.ps"), path("gs.pdf")], check=True)
os.remove(path("doc.ps"))
subprocess.run(["qpdf", "--object-streams=disable", path("gs.pdf"), path("qpdf-flat.pdf")], check=True)
subprocess.run(["qpdf", "--linearize", path("gs.pdf"), path("linearized.pdf")], check=True)
subprocess.run(["qpdf", "--object-streams=generate", path("gs.pdf"), path("xrefstream.pdf")], check=True)
subprocess.run(["qpdf", "--object-streams=disable", "--encrypt", "", "owner", "256", "--",
                path("gs.pdf"), path("encrypted.pdf")], check=True)


def build(objects, eol, info=2, extra_trailer=b""):
    """A classic PDF: objects is a list of bodies for objects 1..n."""
    data = b"%PDF-1.3" + eol
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(data))
        data += b"%d 0 obj" % number + eol + body + eol + b"endobj" + eol
    xref = len(data)
    data += b"xref" + eol + b"0 %d" % (len(objects) + 1) + eol
    entry_eol = b"\r\n" if eol == b"\r\n" else b" " + eol
    data += b"0000000000 65535 f" + entry_eol
    for offset in offsets:
        data += b"%010d 00000 n" % offset + entry_eol
    data += b"trailer" + eol + b"<< /Size %d /Root 1 0 R /Info %d 0 R" % (len(objects) + 1, info) + extra_trailer
    data += b" >>" + eol + b"startxref" + eol + b"%d" % xref + eol + b"%%EOF" + eol
    return data, offsets, xref


def catalogue_objects(eol, info_body, count=b"1"):
    return [
        b"<< /Type /Catalog" + eol + b"/Pages 3 0 R" + eol + b">>",
        info_body,
        b"<< /Type /Pages /Kids [4 0 R] /Count " + count + b" >>",
        b"<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] >>",
    ]


cr = b"\r"
data, _, _ = build(catalogue_objects(cr, b"<<" + cr + b"/Title (Carriage)" + cr + b"/Author (Returns)" + cr + b">>",
                                     b"12"), cr)
open(path("cr.pdf"), "wb").write(data)

lf = b"\n"
data, _, _ = build(catalogue_objects(lf, b"<< /Title (Report)/Author (X) /Producer (hand) >>"), lf)
open(path("lf.pdf"), "wb").write(data)

base, offsets, base_xref = build(catalogue_objects(lf, b"<< /Title (Old title) /Author (Old author) >>"), lf)
update = b"5 0 obj\n<< /Title (New title) >>\nendobj\n"
new_offset = len(base)
new_xref = len(base) + len(update)
update += b"xref\n0 1\n0000000000 65535 f \n5 1\n%010d 00000 n \n" % new_offset
update += b"trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (base_xref, new_xref)
open(path("updated.pdf"), "wb").write(base + update)

loop_xref = len(base) + len(b"5 0 obj\n<< /Title (Looping) >>\nendobj\n")
loop = b"5 0 obj\n<< /Title (Looping) >>\nendobj\n"
loop += b"xref\n5 1\n%010d 00000 n \n" % len(base)
loop += b"trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (loop_xref, loop_xref)
open(path("prevloop.pdf"), "wb").write(base + loop)

data, _, xref = build(catalogue_objects(lf, b"<< /Title (Huge) >>"), lf)
data = data[:xref] + data[xref:].replace(b"\n0 5\n", b"\n0 100000000\n", 1)
open(path("hugecount.pdf"), "wb").write(data)

utf16 = "Gr\u00fc\u00dfe \u20ac".encode("utf-16-be")
escaped = (b"<< /Title (Paren \\(x\\) back\\\\slash \\101\\102 \\\n joined)\n/Author <4A6F686E>\n/Subject <FEFF"
           + utf16.hex().upper().encode() + b">\n/Keywords (nested (parens) ok)\n>>")
data, _, _ = build(catalogue_objects(lf, escaped), lf)
open(path("escapes.pdf"), "wb").write(data)

stream_body = b"\x01\x00\x00\x00\x00\x00"  # entries are not read; any bytes do
update = b"2 0 obj\n<< /Title (Streamed title) >>\nendobj\n"
stream_offset = len(base) + len(update)
update += (b"6 0 obj\n<< /Type /XRef /Size 7 /W [1 4 1] /Index [2 1 6 1] /Root 1 0 R /Info 2 0 R /Prev %d /Length %d"
           b" /Filter /LZWDecode >>\n"
           b"stream\n" % (base_xref, len(stream_body))) + stream_body + b"\nendstream\nendobj\n"
update += b"startxref\n%d\n%%%%EOF\n" % stream_offset
open(path("streamupdate.pdf"), "wb").write(base + update)

data, _, xref = build(catalogue_objects(lf, b"<< /Title (Short) >>", b"2"), lf)
data = data[:xref] + data[xref:].replace(b" \n", b"\n")
data = data[:data.rfind(b"startxref")] + b"startxref\n%d\n%%%%EOF\n" % xref
open(path("shortentries.pdf"), "wb").write(data)

# Hybrid: objects 1-4 and the info dictionary 5 in the file; the classic table
# lists 0-4 and 5 as free, the /XRefStm stream lists 5 in use.
objects = catalogue_objects(lf, b"<< /Title (Hybrid) >>")
objects[1] = b"<< /Producer (unused) >>"
data = b"%PDF-1.5\n"
offsets = []
for number, body in enumerate(objects, start=1):
    offsets.append(len(data))
    data += b"%d 0 obj\n" % number + body + b"\nendobj\n"
info_offset = len(data)
data += b"5 0 obj\n<< /Title (Hybrid) >>\nendobj\n"
stream_offset = len(data)
entry = bytes([1]) + info_offset.to_bytes(4, "big") + bytes([0])
data += (b"6 0 obj\n<< /Type /XRef /Size 7 /W [1 4 1] /Index [5 1] /Length %d >>\nstream\n" % len(entry)
         + entry + b"\nendstream\nendobj\n")
xref = len(data)
data += b"xref\n0 6\n0000000000 65535 f \n"
for offset in offsets:
    data += b"%010d 00000 n \n" % offset
data += b"0000000000 00001 f \n"
data += b"trailer\n<< /Size 7 /Root 1 0 R /Info 5 0 R /XRefStm %d >>\nstartxref\n%d\n%%%%EOF\n" % (stream_offset, xref)
open(path("hybrid.pdf"), "wb").write(data)

with open(path("pages.ps"), "wb") as f:
    f.write(b"%!PS\n" + b"showpage\n" * 600)
subprocess.run(["ps2pdf", path("pages.ps"), path("manypages.pdf")], check=True)
os.remove(path("pages.ps"))

keywords = b" ".join(b"keyword%04d" % i for i in range(280))
data, _, _ = build(catalogue_objects(lf, b"<< /Title (Long) /Keywords (" + keywords + b") /Author (After) /CreationDate (D:20220102030405) >>"), lf)
open(path("longinfo.pdf"), "wb").write(data)

objects = catalogue_objects(lf, b"<< /Title 5 0 R /Author 6 0 R /CreationDate (D:20220102030405+05'30') "
                                b"/ModDate (D:20220102030405-08'00') >>")
objects[0] = b"<< /Type /Catalog /Pages 3 0 R /Version /1.7 >>"
objects += [b"(Indirect title)", b"<FEFF004A00F6>"]
data, _, _ = build(objects, lf)
open(path("indirect.pdf"), "wb").write(data.replace(b"%PDF-1.3", b"%PDF-1.4", 1))

data, _, _ = build(catalogue_objects(lf, b"<< /Title (Report)/Author (X) /Producer (hand) >>"), lf)
mail = b"From: someone@example.org\r\nSubject: report\r\n" + b"X-Padding: " + b"x" * 640 + b"\r\n\r\n"
open(path("junk.pdf"), "wb").write(mail + data)
