// File readings of a scan over generated media, documents, archives and
// pictures: which reading runs, and what lands in the file's element and
// in the side streams.
#include "EnrolTestSupport.h"

#include "catalogue/library/LibraryStreamNames.h"
#include "enrol/ContentDocument.h"

#include <QImage>

#include <libexif/exif-data.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace orbica::enrol::test {
namespace {

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
bool HaveTool(const char* name) { return Shell(std::string("command -v ") + name); }

// One tag of an EXIF block under construction (little-endian).
void AddExifEntry(ExifData* exif, ExifIfd ifd, ExifTag tag, ExifFormat format, const std::string& bytes)
{
    ExifEntry* entry = exif_entry_new();
    entry->tag = tag;
    entry->format = format;
    entry->size = static_cast<unsigned>(bytes.size());
    entry->components = bytes.size() / exif_format_get_size(format);
    entry->data = static_cast<unsigned char*>(std::malloc(bytes.size())); // libexif's default allocator frees it
    std::memcpy(entry->data, bytes.data(), bytes.size());
    exif_content_add_entry(exif->ifd[ifd], entry);
    exif_entry_unref(entry);
}

std::string ExifRationalBytes(uint32_t numerator, uint32_t denominator)
{
    std::string bytes(8, '\0');
    exif_set_rational(reinterpret_cast<unsigned char*>(bytes.data()), EXIF_BYTE_ORDER_INTEL, {numerator, denominator});
    return bytes;
}

// Writes an EXIF block (maker, model, exposure, f-number, date taken, a
// comment with XML's special characters, exposure program 2) into the JPEG
// file at path as its first APP1 segment.
bool AddExifToJpeg(const std::string& path)
{
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    AddExifEntry(exif, EXIF_IFD_0, EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, std::string("Maker", 6));
    AddExifEntry(exif, EXIF_IFD_0, EXIF_TAG_MODEL, EXIF_FORMAT_ASCII, std::string("M2", 3));
    AddExifEntry(exif, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, EXIF_FORMAT_RATIONAL, ExifRationalBytes(1, 250));
    AddExifEntry(exif, EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, EXIF_FORMAT_RATIONAL, ExifRationalBytes(28, 10));
    AddExifEntry(exif, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_FORMAT_ASCII,
                 std::string("2020:01:02 03:04:05", 20));
    AddExifEntry(exif, EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT, EXIF_FORMAT_UNDEFINED,
                 std::string("ASCII\0\0\0", 8) + "say & <hi>");
    AddExifEntry(exif, EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_PROGRAM, EXIF_FORMAT_SHORT, std::string("\x02\x00", 2));
    unsigned char* block = nullptr;
    unsigned int blockSize = 0;
    exif_data_save_data(exif, &block, &blockSize); // "Exif\0\0" and the TIFF structure
    exif_data_unref(exif);
    std::string segment;
    if (block && blockSize + 2 <= 0xFFFF) {
        segment = std::string("\xFF\xE1", 2);
        segment.push_back(static_cast<char>((blockSize + 2) >> 8));
        segment.push_back(static_cast<char>((blockSize + 2) & 0xFF));
        segment.append(reinterpret_cast<const char*>(block), blockSize);
    }
    std::free(block);
    std::ifstream in(path, std::ios::binary);
    std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (segment.empty() || jpeg.size() < 2 || jpeg.compare(0, 2, "\xFF\xD8") != 0)
        return false;
    jpeg.insert(2, segment);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << jpeg;
    return static_cast<bool>(out.flush());
}

// A PDF with an Info dictionary and two pages, offsets computed as written.
std::string MakePdf(const std::string& title)
{
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
        "<< /Title (" + title + ") /Author (Writer) >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info 5 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

class MetadataTest : public ::testing::Test {
protected:
    void SetUp() override { m_root = m_tree.Folder("root"); }

    pugi::xml_node Enrol(EnrolOptionBoxes boxes)
    {
        EnrolRequest request = PlainRequest(m_root);
        request.boxes = boxes;
        Error error;
        EXPECT_EQ(m_library.Enrol(request, &error, nullptr, &m_number), EnrolResult::Done) << error.describe();
        m_library.Parse(library::ContentStreamName(m_library.category(), m_number), m_document);
        return m_document.document_element();
    }
    pugi::xml_node File(const std::string& name) { return ChildByName(m_document.document_element(), "b", name); }

    TempFolder m_tree;
    std::string m_root;
    TestLibrary m_library;
    pugi::xml_document m_document;
    uint16_t m_number = 0;
};

TEST_F(MetadataTest, AudioDocumentAndArchiveReadingsWriteTheirChildren)
{
    if (!HaveTool("ffmpeg") || !HaveTool("zip"))
        GTEST_SKIP() << "ffmpeg or zip missing";
    ASSERT_TRUE(Shell("ffmpeg -f lavfi -i sine=frequency=440:duration=1 -id3v2_version 3 -metadata 'title=Tone & <1>' "
                    "-metadata artist=Player -metadata track=7 -y " + m_root + "/tone.mp3"));
    ASSERT_TRUE(Shell("ffmpeg -f lavfi -i sine=frequency=440:duration=1 -c:a libvorbis -metadata title=Vorbis -y " +
                    m_root + "/tone.ogg"));
    m_tree.File("root/page.html", "<html><head><title>Page ]]> title</title></head><body/></html>");
    m_tree.File("root/doc.pdf", MakePdf("Paper"));
    m_tree.File("root/inner.txt", "zip me");
    ASSERT_TRUE(Shell("cd " + m_root + " && zip -q pack.zip inner.txt"));
    m_tree.File("root/broken.mp3", "not audio at all");
    Enrol({true, true, true, true, false, false});

    pugi::xml_node mp3 = File("tone.mp3");
    EXPECT_EQ(AllText(mp3.child("r")), "Tone & <1>");
    EXPECT_STREQ(mp3.child_value("s"), "Player");
    EXPECT_STREQ(mp3.child_value("a8"), "7");
    EXPECT_STREQ(mp3.child_value("p"), "44100");
    pugi::xml_node ogg = File("tone.ogg");
    EXPECT_STREQ(ogg.child_value("r"), "Vorbis");
    EXPECT_TRUE(ogg.child("b0")) << "Ogg vendor";
    EXPECT_EQ(ChildNames(File("broken.mp3")), (std::vector<std::string>{"c", "e", "d"}));

    pugi::xml_node html = File("page.html");
    EXPECT_STREQ(html.child_value("c2"), "0");
    EXPECT_EQ(AllText(html.child("r")), "Page ]]> title");
    pugi::xml_node pdf = File("doc.pdf");
    EXPECT_STREQ(pdf.child_value("c2"), "1");
    EXPECT_STREQ(pdf.child_value("r"), "Paper");
    EXPECT_STREQ(pdf.child_value("c4"), "Writer");
    EXPECT_STREQ(pdf.child_value("d0"), "2");

    // The archive's "a9" points at a record of the "arc" stream: a count
    // and the listing XML, which names the member.
    pugi::xml_node zip = File("pack.zip");
    ASSERT_TRUE(zip.child("a9"));
    uint64_t offset = std::stoull(zip.child_value("a9"), nullptr, 16);
    std::string arc = m_library.Stream(library::GetArchiveStreamName(m_library.category(), m_number));
    ASSERT_GE(arc.size(), offset + 4);
    uint32_t count = 0;
    for (int i = 3; i >= 0; --i)
        count = count << 8 | static_cast<uint8_t>(arc[offset + i]);
    ASSERT_LE(offset + 4 + count, arc.size());
    pugi::xml_document listing;
    ASSERT_TRUE(listing.load_buffer(arc.data() + offset + 4, count));
    EXPECT_NE(arc.find("inner.txt"), std::string::npos);
}

TEST_F(MetadataTest, PicturesGetSizeDepthExifAndDecodableThumbnails)
{
    QImage wide(1600, 1200, QImage::Format_RGB32);
    wide.fill(Qt::red);
    ASSERT_TRUE(wide.save(QString::fromStdString(m_root + "/PHOTO.JPG"), "JPEG"));
    QImage small(50, 40, QImage::Format_ARGB32);
    small.fill(QColor(0, 0, 255, 128));
    ASSERT_TRUE(small.save(QString::fromStdString(m_root + "/small.png"), "PNG"));
    m_tree.File("root/damaged.jpg", std::string("\xFF\xD8\xFF\xE0 broken", 12));
    ASSERT_TRUE(AddExifToJpeg(m_root + "/PHOTO.JPG"));
    Enrol({false, true, false, false, false, false});

    pugi::xml_node photo = File("PHOTO.JPG");
    EXPECT_STREQ(photo.child_value("z"), "4B00640"); // 1200 << 16 | 1600
    EXPECT_STREQ(photo.child_value("h"), "24");
    EXPECT_EQ(AllText(photo.child("v")), "say & <hi>");
    EXPECT_STREQ(photo.child_value("a2"), "2020-01-02T03:04:05");
    EXPECT_STREQ(photo.child_value("a3"), "Maker");
    EXPECT_STREQ(photo.child_value("a5"), "1/250");
    EXPECT_STREQ(photo.child_value("a6"), "2.8");
    EXPECT_STREQ(photo.child_value("a7"), "2");
    EXPECT_EQ(ChildNames(File("damaged.jpg")), (std::vector<std::string>{"c", "e", "d"}));

    std::string thu = m_library.Stream(library::GetThumbnailStreamName(m_library.category(), m_number));
    struct Expect {
        const char* name;
        QSize size;
        ThumbnailKind kind;
    };
    for (const Expect& e : {Expect{"PHOTO.JPG", QSize(64, 48), ThumbnailKind::Jpeg},
                            Expect{"small.png", QSize(50, 40), ThumbnailKind::Png}}) {
        pugi::xml_node file = File(e.name);
        ASSERT_TRUE(file.child("y")) << e.name;
        uint64_t offset = std::stoull(file.child_value("y"), nullptr, 16);
        storage::Storage root = m_library.file().GetStorage();
        auto stream = root.openStream(library::GetThumbnailStreamName(m_library.category(), m_number),
                                      storage::OpenMode::ReadOnly);
        std::string encoded;
        ASSERT_FALSE(ReadThumbnailRecord(*stream, offset, encoded)) << e.name;
        EXPECT_EQ(DetectThumbnailKind(encoded), e.kind) << e.name;
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(reinterpret_cast<const uchar*>(encoded.data()),
                                         static_cast<int>(encoded.size())));
        EXPECT_EQ(decoded.size(), e.size) << e.name;
    }
}

TEST_F(MetadataTest, WhichReadingRunsFollowsTheOptionBits)
{
    QImage picture(80, 80, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(QString::fromStdString(m_root + "/a.png"), "PNG"));
    ASSERT_TRUE(picture.save(QString::fromStdString(m_root + "/b.raw"), "PNG"));
    m_tree.File("root/archive", "no extension");
    m_tree.File("root/z.zip", "not a zip");
    // No reading asked for: quick pictures only, no thumbnails, no "raw".
    Enrol({false, false, false, false, false, false});
    EXPECT_TRUE(File("a.png").child("z"));
    EXPECT_FALSE(File("a.png").child("y"));
    EXPECT_FALSE(File("b.raw").child("z"));
    EXPECT_EQ(ChildNames(File("archive")), (std::vector<std::string>{"c", "e", "d"}));
    EXPECT_FALSE(m_library.HasStream(library::GetThumbnailStreamName(m_library.category(), m_number)));

    // Any reading on: "raw" files are read as pictures too.
    TestLibrary other;
    EnrolRequest request = PlainRequest(m_root);
    request.boxes.audio = true;
    uint16_t n = 0;
    ASSERT_EQ(other.Enrol(request, nullptr, nullptr, &n), EnrolResult::Done);
    pugi::xml_document document;
    other.Parse(library::ContentStreamName(other.category(), n), document);
    EXPECT_TRUE(ChildByName(document.document_element(), "b", "b.raw").child("z"));
    EXPECT_FALSE(ChildByName(document.document_element(), "b", "z.zip").child("a9"));
}

} // namespace
} // namespace orbica::enrol::test
