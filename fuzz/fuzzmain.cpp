// Replays inputs through a fuzz target without libFuzzer: every regular file named on the command
// line, or found directly in a directory named there, in name order. Missing paths are skipped,
// so a target without regression inputs needs no empty directory. Fails when nothing was read.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) __attribute__((weak));

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    QStringList files;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo info(QFile::decodeName(argv[i]));
        if (info.isDir()) {
            const QStringList names = QDir(info.filePath()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            for (const QString &name : names)
                files.append(info.filePath() + QLatin1Char('/') + name);
        } else if (info.isFile()) {
            files.append(info.filePath());
        }
    }

    for (const QString &path : qAsConst(files)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray input = file.readAll();
        std::fprintf(stderr, "replaying %s (%d bytes)\n", qPrintable(path), int(input.size()));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
    }
    std::fprintf(stderr, "replayed %d inputs\n", int(files.size()));
    return files.isEmpty() ? 1 : 0;
}
