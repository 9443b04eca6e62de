#pragma once
// Finder information and resource forks, kept in extended attributes the way
// other systems that carry Mac files keep them:
//   user.com.apple.FinderInfo     32 bytes, Mac layout, big-endian
//   user.com.apple.ResourceFork   the fork's bytes
// An absent attribute means zeroed Finder information and an empty fork.
#include "platform/OSStatus.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace ferrow {

inline constexpr char kFinderInfoAttribute[] = "user.com.apple.FinderInfo";
inline constexpr char kResourceForkAttribute[] = "user.com.apple.ResourceFork";

// Finder flags (the 16-bit word at offset 8 of the record).
enum FinderFlag : std::uint16_t {
    kFinderLabelMask = 0x000E, // label key: twice the label index (0 = none)
    kHasBeenInited = 0x0100,
    kHasCustomIcon = 0x0400,
    kIsStationery = 0x0800,
    kNameLocked = 0x1000,
    kHasBundle = 0x2000,
    kIsInvisible = 0x4000,
    kIsAlias = 0x8000,
};

// Four-character codes, first character in the high byte ("TEXT" is 0x54455854).
constexpr std::uint32_t fourCharCode(const char (&s)[5])
{
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16)
           | (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}
QString fourCharCodeString(std::uint32_t code);

// The 32-byte record. For a file the first 16 bytes are type (0), creator (4),
// flags (8), location (10) and folder (14); for a folder they are the window
// rectangle (0), flags (8), location (10) and view (14). The extended half
// (16..31) is kept as it stands.
class FinderInfo {
public:
    FinderInfo() { bytes_.fill(0); }
    // Takes the first 32 bytes; a shorter record is padded with zeroes.
    static FinderInfo fromBytes(const QByteArray& raw);
    QByteArray toBytes() const;
    bool isZero() const;

    std::uint32_t fileType() const { return read32(0); }
    std::uint32_t fileCreator() const { return read32(4); }
    std::uint16_t finderFlags() const { return read16(8); }
    // The label key (0, 2, 4 ... 14).
    int labelKey() const { return finderFlags() & kFinderLabelMask; }

    void setFileType(std::uint32_t t) { write32(0, t); }
    void setFileCreator(std::uint32_t c) { write32(4, c); }
    void setFinderFlags(std::uint16_t f) { write16(8, f); }
    void setLabelKey(int key)
    {
        setFinderFlags(std::uint16_t((finderFlags() & ~kFinderLabelMask) | (key & kFinderLabelMask)));
    }

private:
    std::uint32_t read32(int at) const;
    std::uint16_t read16(int at) const;
    void write32(int at, std::uint32_t v);
    void write16(int at, std::uint16_t v);
    std::array<std::uint8_t, 32> bytes_;
};

// Reads the Finder information of path (symbolic links followed unless
// noFollow). An item without the attribute, or on a file system without
// extended attributes, answers zeroes and kNoErr; a missing item answers its
// status.
OSErr readFinderInfo(const QString& path, FinderInfo& info, bool noFollow = false);
// Writes it; all-zero information removes the attribute.
OSErr writeFinderInfo(const QString& path, const FinderInfo& info, bool noFollow = false);

// Size of the resource fork (0 when there is none).
OSErr resourceForkSize(const QString& path, std::uint64_t& size, bool noFollow = false);
OSErr readResourceFork(const QString& path, QByteArray& bytes, bool noFollow = false);
// Writes the fork; an empty fork removes the attribute.
OSErr writeResourceFork(const QString& path, const QByteArray& bytes, bool noFollow = false);

// Whether the file system holding path keeps user extended attributes.
bool supportsUserAttributes(const QString& path);

} // namespace ferrow
