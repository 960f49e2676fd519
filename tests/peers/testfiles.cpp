/*
 * Generates reproducible pseudo-random file content and hashes files for the peer tests.
 * testFileBytes derives each 8-byte word from the seed plus the word index through a pure
 * bit-mixing function. Because of that, makeTestFile can write a file chunk by chunk, and a test
 * can recompute any slice without reading the file. makeSparseFile only sets the length, and
 * sha256OfFile hashes the file as a stream.
 */
#include "tests/peers/testfiles.h"

#include <QCryptographicHash>
#include <QFile>

#include <unistd.h>

namespace {

quint64 splitMix64(quint64 x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

QByteArray sha256OfFile(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

QByteArray testFileBytes(quint64 seed, qint64 offset, qint64 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    // Byte p is byte (p % 8) of splitMix64(seed + p / 8).
    qint64 word = offset / 8;
    // The slice may start mid-word. For example, offset 13 gives word 1 and inWord 5, so the first
    // byte is bits 40 to 47 of that word's mixed value (lowest byte first).
    int inWord = int(offset % 8);
    quint64 value = splitMix64(seed + quint64(word));
    for (qint64 i = 0; i < length; ++i) {
        bytes[i] = char(value >> (8 * inWord));
        if (++inWord == 8) {
            inWord = 0;
            value = splitMix64(seed + quint64(++word));
        }
    }
    return bytes;
}

bool makeTestFile(const QString &path, qint64 size, quint64 seed)
{
    // Writing 1 MiB at a time keeps memory bounded for large sizes. qMin shortens the last chunk
    // to whatever remains.
    constexpr qint64 chunk = 1 << 20;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (qint64 offset = 0; offset < size; offset += chunk) {
        const QByteArray bytes = testFileBytes(seed, offset, qMin(chunk, size - offset));
        if (file.write(bytes) != bytes.size())
            return false;
    }
    return file.flush();
}

bool makeSparseFile(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // ftruncate sets the length without writing data, so on file systems with holes the blocks
    // stay unallocated.
    return ::ftruncate(file.handle(), off_t(size)) == 0;
}
