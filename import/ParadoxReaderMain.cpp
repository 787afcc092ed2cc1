// The program that reads an old Paradox table through pxlib for the import,
// started by ReadParadoxTable within limits of memory and time: no table,
// however damaged, can hang, crash or spoil the program that asked. It
// writes the table to its standard output as length-prefixed items (see
// ReadParadoxTable); its exit code says why it stopped early.

#include <QByteArray>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "AppError.h"
#include "ParadoxReader.h"
#include "PxApi.h"

namespace {

// pxlib's functions.
const PxApi* px = nullptr;

void Quiet(pxdoc_t*, int, const char*, void*) {}

// Paradox counts days from 1 January of the year 1; pxlib's serial day
// numbers from 24 November 4714 BC.
constexpr long kSdnOffset = 1721425;

// Longest text a value may be: an alpha field holds at most 255 bytes.
constexpr qint64 kLongestText = 1024;

// Paradox marks an empty value of any type by all bytes zero; pxlib does not
// see that for every type (a long reads as -2147483648), so it is checked here.
bool IsNull(const char* data, int length) {
    for (int i = 0; i < length; ++i) {
        if (data[i] != 0) {
            return false;
        }
    }
    return true;
}

ParadoxValue Ascii(const char* text) {
    ParadoxValue value;
    value.kind = ParadoxValue::Kind::Text;
    value.text = QByteArray(text);
    return value;
}

ParadoxValue DateValue(long days) {
    int year = 0, month = 0, day = 0;
    px->PX_SdnToGregorian(days + kSdnOffset, &year, &month, &day);
    char text[32];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", day, month, year);
    return Ascii(text);
}

void AppendTime(char* text, size_t size, long milliseconds) {
    const long seconds = (milliseconds % 86400000 + 86400000) % 86400000 / 1000;
    std::snprintf(text, size, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// One value of a record, read with the getter for its type.
ParadoxValue ReadValue(pxdoc_t* doc, const pxfield_t& field, char* data) {
    ParadoxValue value;
    const int type = static_cast<unsigned char>(field.px_ftype);
    if (type == pxfAlpha) {
        const auto* end = static_cast<const char*>(std::memchr(data, 0, field.px_flen));
        value.kind = ParadoxValue::Kind::Text;
        value.text = QByteArray(data, end ? end - data : field.px_flen);
        return value;
    }
    if (IsNull(data, field.px_flen)) {
        return value;
    }
    switch (type) {
        case pxfShort: {
            short number = 0;
            if (px->PX_get_data_short(doc, data, field.px_flen, &number) > 0) {
                value.kind = ParadoxValue::Kind::Integer;
                value.integer = number;
            }
            return value;
        }
        case pxfLong:
        case pxfAutoInc:
        case pxfDate:
        case pxfTime: {
            long number = 0;
            if (px->PX_get_data_long(doc, data, field.px_flen, &number) <= 0) {
                return value;
            }
            if (type == pxfDate) {
                return DateValue(number);
            }
            if (type == pxfTime) {
                char text[32];
                AppendTime(text, sizeof text, number);
                return Ascii(text);
            }
            value.kind = ParadoxValue::Kind::Integer;
            value.integer = number;
            return value;
        }
        case pxfCurrency:
        case pxfNumber:
        case pxfTimestamp: {
            double number = 0;
            if (px->PX_get_data_double(doc, data, field.px_flen, &number) <= 0) {
                return value;
            }
            if (type == pxfTimestamp) {
                const double days = std::floor(number / 86400000.0);
                ParadoxValue date = DateValue(static_cast<long>(days));
                char time[32];
                AppendTime(time, sizeof time, static_cast<long>(number - days * 86400000.0));
                date.text += ' ';
                date.text += time;
                return date;
            }
            value.kind = ParadoxValue::Kind::Real;
            value.real = number;
            return value;
        }
        case pxfLogical: {
            char flag = 0;
            if (px->PX_get_data_byte(doc, data, field.px_flen, &flag) > 0) {
                value.kind = ParadoxValue::Kind::Integer;
                value.integer = flag ? 1 : 0;
            }
            return value;
        }
        case pxfBCD: {
            char* text = nullptr;
            if (px->PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(data), field.px_fdc,
                                    &text) > 0 &&
                text) {
                value = Ascii(text);
                doc->free(doc, text);
            }
            return value;
        }
        default:
            return value;
    }
}

// Everything goes into fd as length-prefixed items.
class Sender {
  public:
    explicit Sender(int fd) : fd_(fd) {}
    bool Int(qint64 value) { return Bytes(reinterpret_cast<const char*>(&value), sizeof value); }
    bool Bytes(const char* data, size_t length) {
        while (length > 0) {
            const ssize_t n = ::write(fd_, data, length);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            data += n;
            length -= static_cast<size_t>(n);
        }
        return true;
    }

  private:
    int fd_;
};

// Reads the table and sends it. Never returns.
[[noreturn]] void ReadAndSend(const QByteArray& path, qint64 records, int fd) {
    Sender out(fd);
    std::FILE* file = std::fopen(path.constData(), "rb");
    pxdoc_t* doc = file ? px->PX_new3(Quiet, nullptr, nullptr, nullptr, nullptr) : nullptr;
    if (!doc || px->PX_open_fp(doc, file) < 0) {
        ::_exit(3);
    }
    const pxhead_t* head = doc->px_head;
    if (head->px_numrecords != records) {
        ::_exit(4);
    }
    out.Int(head->px_doscodepage);
    out.Int(head->px_recordsize);
    out.Int(head->px_numfields);
    const pxfield_t* fields = px->PX_get_fields(doc);
    for (int i = 0; i < head->px_numfields; ++i) {
        const size_t name_length = fields[i].px_fname ? std::strlen(fields[i].px_fname) : 0;
        out.Int(static_cast<unsigned char>(fields[i].px_ftype));
        out.Int(fields[i].px_flen);
        out.Int(fields[i].px_fdc);
        out.Int(static_cast<qint64>(name_length));
        out.Bytes(fields[i].px_fname ? fields[i].px_fname : "", name_length);
    }
    std::vector<char> record(head->px_recordsize);
    for (int n = 0; n < head->px_numrecords; ++n) {
        if (!px->PX_get_record(doc, n, record.data())) {
            ::_exit(5);
        }
        int offset = 0;
        for (int i = 0; i < head->px_numfields; ++i) {
            const ParadoxValue value = ReadValue(doc, fields[i], record.data() + offset);
            offset += fields[i].px_flen;
            bool sent = out.Int(static_cast<qint64>(value.kind));
            switch (value.kind) {
                case ParadoxValue::Kind::Empty:
                    break;
                case ParadoxValue::Kind::Integer:
                    sent = sent && out.Int(value.integer);
                    break;
                case ParadoxValue::Kind::Real:
                    sent = sent &&
                           out.Bytes(reinterpret_cast<const char*>(&value.real), sizeof value.real);
                    break;
                case ParadoxValue::Kind::Text:
                    sent = sent && out.Int(value.text.size()) &&
                           out.Bytes(value.text.constData(), value.text.size());
                    break;
            }
            if (!sent) {
                ::_exit(5);
            }
        }
    }
    ::_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("Aufruf: paradox-leser TABELLE DATENSAETZE\n", stderr);
        return 2;
    }
    // The table goes to standard output; pxlib may print past its handler,
    // which goes nowhere.
    const int out = ::dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    if (out < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0) {
        return 6;
    }
    try {
        px = &Px();
    } catch (const AppError&) {
        return 7;
    }
    ReadAndSend(QByteArray(argv[1]), std::strtoll(argv[2], nullptr, 10), out);
}
