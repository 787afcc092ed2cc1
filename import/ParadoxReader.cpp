#include "ParadoxReader.h"

#include <QDir>
#include <QFile>

extern "C" {}
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AppError.h"
#include "PxApi.h"

namespace {

// pxlib's functions, for the child that reads the table.
const PxApi* px = nullptr;

// How long the reader may go without sending anything before it counts as hung.
constexpr int kStallMilliseconds = 3000;
// Memory the reader may take: far more than any real table needs.
constexpr rlim_t kReaderMemory = rlim_t(1) << 30;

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

// Plain C formatting: the child calls nothing that might wait for a lock
// another thread of the parent held when it forked.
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

// The child's side: everything goes into fd as length-prefixed items.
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

// Runs in the child: reads the table and sends it. Never returns.
[[noreturn]] void ReadInChild(const QByteArray& path, qint64 records, int fd) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);  // pxlib may print past its handler
    }
#if !defined(__SANITIZE_ADDRESS__) && !defined(UEBERWEIS_ADDRESS_SANITIZER)
    // (AddressSanitizer reserves far more address space than this by itself.)
    const rlimit memory{kReaderMemory, kReaderMemory};
    ::setrlimit(RLIMIT_AS, &memory);
#endif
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

// The parent's side: reads what the child sends, watching for a stall.
class Receiver {
  public:
    Receiver(int fd, pid_t child) : fd_(fd), child_(child) {}

    // Reads exactly length bytes; false at the end of the data or on a stall.
    bool Bytes(char* data, qint64 length) {
        while (length > 0) {
            pollfd wait{fd_, POLLIN, 0};
            const int ready = ::poll(&wait, 1, kStallMilliseconds);
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready == 0) {
                stalled_ = true;
                ::kill(child_, SIGKILL);
                return false;
            }
            const ssize_t n = ::read(fd_, data, static_cast<size_t>(qMin<qint64>(length, 1 << 20)));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            data += n;
            length -= n;
        }
        return true;
    }
    bool Int(qint64& value) { return Bytes(reinterpret_cast<char*>(&value), sizeof value); }
    bool Stalled() const { return stalled_; }

  private:
    int fd_;
    pid_t child_;
    bool stalled_ = false;
};

AppError Damaged(const QString& path) {
    return AppError(QStringLiteral("Die Tabelle %1 ist beschädigt: ihre Datensätze lassen sich "
                                   "nicht lesen. Bitte eine Sicherung der Tabelle nehmen.")
                        .arg(QDir::toNativeSeparators(path)));
}

}  // namespace

ParadoxContents ReadParadoxTable(const QString& path, const ParadoxLayout& layout) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        throw AppError(
            QStringLiteral("Die Tabelle kann nicht gelesen werden: zu viele offene "
                           "Dateien."));
    }
    const QByteArray native_path = QFile::encodeName(path);
    px = &Px();  // loaded here, where its absence can be told, before the child needs it
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        ReadInChild(native_path, layout.records, pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    if (child < 0) {
        ::close(pipe_fds[0]);
        throw AppError(
            QStringLiteral("Die Tabelle kann nicht gelesen werden: es lässt sich kein "
                           "Leseprozess starten."));
    }

    ParadoxContents contents;
    Receiver in(pipe_fds[0], child);
    bool whole = false;
    qint64 codepage = 0, record_size = 0, field_count = 0;
    if (in.Int(codepage) && in.Int(record_size) && in.Int(field_count) &&
        record_size == layout.record_size && field_count == layout.fields) {
        contents.codepage = static_cast<int>(codepage);
        contents.record_size = static_cast<int>(record_size);
        whole = true;
        for (qint64 i = 0; whole && i < field_count; ++i) {
            qint64 type = 0, length = 0, decimals = 0, name_length = 0;
            whole = in.Int(type) && in.Int(length) && in.Int(decimals) && in.Int(name_length) &&
                    name_length >= 0 && name_length < 4096;
            ParadoxField field;
            field.type = static_cast<int>(type);
            field.length = static_cast<int>(length);
            field.decimals = static_cast<int>(decimals);
            if (whole) {
                field.name.resize(name_length);
                whole = in.Bytes(field.name.data(), name_length);
            }
            contents.fields.push_back(field);
        }
        contents.values.reserve(layout.records * field_count);
        for (qint64 n = 0; whole && n < layout.records * field_count; ++n) {
            ParadoxValue value;
            qint64 kind = 0;
            whole = in.Int(kind);
            switch (kind) {
                case qint64(ParadoxValue::Kind::Empty):
                    break;
                case qint64(ParadoxValue::Kind::Integer):
                    whole = whole && in.Int(value.integer);
                    break;
                case qint64(ParadoxValue::Kind::Real):
                    whole =
                        whole && in.Bytes(reinterpret_cast<char*>(&value.real), sizeof value.real);
                    break;
                case qint64(ParadoxValue::Kind::Text): {
                    qint64 length = 0;
                    whole = whole && in.Int(length) && length >= 0 && length <= kLongestText;
                    if (whole) {
                        value.text.resize(length);
                        whole = in.Bytes(value.text.data(), length);
                    }
                    break;
                }
                default:
                    whole = false;
            }
            value.kind = static_cast<ParadoxValue::Kind>(kind);
            contents.values.push_back(std::move(value));
        }
    }
    ::close(pipe_fds[0]);
    // A read that stopped early leaves the child to itself: one that loops
    // without writing would never notice the closed pipe, and the wait
    // would never end.
    if (!whole) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw Damaged(path);
    }
    return contents;
}
