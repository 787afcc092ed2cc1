/*
 * Builds small files that unpack to something large or claim to be large. Both builders get their
 * compressed data from DeflatedZeros; the PDF puts the same stream into each embedded file, while
 * the picture wraps one row of it in PNG chunks. Lengths, offsets and checksums are computed from
 * the bytes actually written, so a change to the text around them needs no adjusting by hand.
 */
#include "HostileInvoices.h"

#include <zlib.h>

#include <QtEndian>

#include <vector>

namespace {

// unpacked_bytes zeros as a zlib stream, as a PDF's FlateDecode takes it.
QByteArray DeflatedZeros(qint64 unpacked_bytes) {
    // Zeroed, because deflateInit reads the allocator fields, and null there selects zlib's own.
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    // One block of zeros serves as input again and again, so memory grows with the compressed
    // output and not with unpacked_bytes.
    const std::vector<unsigned char> zeros(1 << 20);
    QByteArray out;
    std::vector<unsigned char> buffer(1 << 16);
    // Runs until nothing is left to hand over and zlib has taken the last chunk. For 2621440 bytes
    // the chunks are 1048576, 1048576 and 524288; for 0 the loop is skipped and an empty stream
    // results.
    for (qint64 left = unpacked_bytes; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0) {
            const auto chunk = static_cast<uInt>(std::min<qint64>(left, qint64(zeros.size())));
            stream.next_in = const_cast<unsigned char*>(zeros.data());
            stream.avail_in = chunk;
            left -= chunk;
        }
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        deflate(&stream, Z_NO_FLUSH);
        // Only the part of the buffer that was filled counts; it can be nothing, as deflate holds
        // data back.
        out.append(reinterpret_cast<const char*>(buffer.data()),
                   static_cast<qsizetype>(buffer.size() - stream.avail_out));
    }
    int status = Z_OK;
    // One call may not be enough to flush what zlib still holds, so it is repeated until the end
    // of the stream is reported.
    while (status != Z_STREAM_END) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = deflate(&stream, Z_FINISH);
        out.append(reinterpret_cast<const char*>(buffer.data()),
                   static_cast<qsizetype>(buffer.size() - stream.avail_out));
    }
    deflateEnd(&stream);
    return out;
}

// A PNG chunk: the length counts the data alone, but the checksum covers the type and the data. An
// IEND without data thus has length 0 and 12 bytes in all.
QByteArray Chunk(const char* type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), chunk.data());
    const QByteArray typed = QByteArray(type) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                   static_cast<uInt>(typed.size()))),
        crc.data());
    return chunk + typed + crc;
}

}  // namespace

QByteArray PdfWithEmbeddedZeros(int count, qint64 unpacked_bytes) {
    const QByteArray zeros = DeflatedZeros(unpacked_bytes);
    // 1: catalog, 2: pages, 3: the page; then for each file its Filespec and its stream.
    QByteArray names;
    // File i has its Filespec in object 4 + 2i and its stream in 5 + 2i: for i = 1, objects 6 and
    // 7. The order of push_back below must keep to these numbers.
    for (int i = 0; i < count; ++i) {
        names += "(f" + QByteArray::number(i) + ".xml) " + QByteArray::number(4 + 2 * i) + " 0 R ";
    }
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [" + names +
            "] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
    };
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "(f" + QByteArray::number(i) + ".xml)";
        objects.push_back("<< /Type /Filespec /F " + name + " /UF " + name + " /EF << /F " +
                          QByteArray::number(5 + 2 * i) + " 0 R >> >>");
        objects.push_back("<< /Type /EmbeddedFile /Filter /FlateDecode /Length " +
                          QByteArray::number(zeros.size()) + " >>\nstream\n" + zeros +
                          "\nendstream");
    }
    QByteArray pdf = "%PDF-1.7\n";
    QByteArray table =
        "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the offset of its first byte. Each entry
        // must be exactly 20 bytes long, hence the padding to ten digits and the space before the
        // line break.
        table += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(qsizetype(i) + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The table follows directly after the objects, so the length so far is where it starts.
    const QByteArray start = QByteArray::number(pdf.size());
    return pdf + table + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
}

// A row is one filter byte and, at 8 bits of grey, one byte for each pixel: 101 bytes for a width
// of 100. The height goes into the header only and adds no data.
QByteArray PngHead(quint32 width, quint32 height) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8;  // bits per sample; grey, deflate, no filter, no interlace
    // The first row only: a reader knows the size before it reads any pixel.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
           Chunk("IDAT", DeflatedZeros(width + 1)) + Chunk("IEND", {});
}
