// Runs a fuzz target without libFuzzer: first every seed file, then random
// changes of them for the time given. Takes libFuzzer's own arguments
// (-max_total_time=S, -runs=N, -seed=N, folders or files of seeds), so that
// the same command works with either.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// The input under test, kept where a failing run can still write it out.
QByteArray g_current;

// On abort (a broken invariant or a sanitizer report): the input goes to
// ./crash-input, to be replayed by naming it as the only seed.
void SaveCrashingInput(int signal_number) {
    std::FILE* out = std::fopen("crash-input", "wb");
    if (out) {
        std::fwrite(g_current.constData(), 1, static_cast<size_t>(g_current.size()), out);
        std::fclose(out);
    }
    std::fprintf(stderr, "failing input written to crash-input\n");
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

void Run(const QByteArray& input) {
    g_current = input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()),
                           static_cast<size_t>(input.size()));
}

// One random change of input: the kinds of damage files and fields meet.
QByteArray Mutate(QByteArray input, std::mt19937& random) {
    static const char interesting[] = {0x00, 0x0A,   0x0C,   0x0D, 0x1B, 0x1E, 0x09,
                                       0x7F, '\x80', '\xFF', ',',  '.',  '-',  '0'};
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
        const qsizetype at = input.isEmpty() ? 0 : static_cast<qsizetype>(random() % input.size());
        switch (random() % 6) {
            case 0:
                if (!input.isEmpty()) {
                    input[at] = static_cast<char>(random());
                }
                break;
            case 1:
                input.insert(at, interesting[random() % sizeof interesting]);
                break;
            case 2:
                if (!input.isEmpty()) {
                    input.truncate(at);
                }
                break;
            case 3:
                input.insert(at, QByteArray(static_cast<qsizetype>(random() % 200),
                                            static_cast<char>(random())));
                break;
            case 4:
                if (input.size() >= 2) {
                    input[at] = static_cast<char>(input[at] ^ (1 << (random() % 8)));
                }
                break;
            default:
                if (!input.isEmpty()) {
                    input.remove(at, static_cast<qsizetype>(random() % 16));
                }
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    long long runs = -1;
    unsigned seed = std::random_device{}();
    std::vector<QByteArray> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-max_total_time=", 0) == 0) {
            seconds = std::stod(arg.substr(16));
        } else if (arg.rfind("-runs=", 0) == 0) {
            runs = std::stoll(arg.substr(6));
        } else if (arg.rfind("-seed=", 0) == 0) {
            seed = static_cast<unsigned>(std::stoul(arg.substr(6)));
        } else if (arg.rfind("-", 0) == 0) {
            continue;  // other libFuzzer options mean nothing here
        } else {
            const QString path = QString::fromLocal8Bit(argv[i]);
            QStringList files;
            if (QFileInfo(path).isDir()) {
                QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
                while (it.hasNext()) {
                    files << it.next();
                }
            } else {
                files << path;
            }
            for (const QString& file_path : files) {
                QFile file(file_path);
                if (file.open(QIODevice::ReadOnly)) {
                    seeds.push_back(file.readAll());
                }
            }
        }
    }
    std::signal(SIGABRT, SaveCrashingInput);
    std::signal(SIGSEGV, SaveCrashingInput);
    std::printf("seed %u, %zu seed inputs\n", seed, seeds.size());
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    long long done = 0;
    for (const QByteArray& input : seeds) {
        Run(input);
        ++done;
    }
    if (seeds.empty()) {
        seeds.emplace_back();
    }
    std::mt19937 random(seed);
    while ((runs < 0 || done < runs) && timer.elapsed() < seconds * 1000) {
        Run(Mutate(seeds[random() % seeds.size()], random));
        ++done;
    }
    std::printf("%lld runs in %.1f s\n", done, timer.elapsed() / 1000.0);
    return 0;
}
