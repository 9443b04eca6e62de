#pragma once
// What stands between a file from outside and TagLib.
//
// TagLib reads nested structures by recursion: MP4 atoms inside atoms, ID3v2
// chapter frames (CHAP, CTOC) holding frames. A file nested deeply enough
// exhausts any stack. So, before TagLib sees a file, its structure is walked
// here without recursion, and a file nested beyond the limits below is
// refused; and TagLib is only ever called on a thread with a large stack, for
// what a walk of ours cannot see.
#include <QString>

#include <cstddef>
#include <functional>

namespace ferrow::taglibguard {

// Levels of MP4 container atoms (TagLib's containers: moov, udta, mdia, meta,
// ilst, stbl, minf, moof, traf, trak, stsd). Real files use fewer than ten.
constexpr int kMaxMp4Depth = 32;
// Atoms walked in all; real files hold a few hundred to a few thousand.
constexpr long kMaxMp4Atoms = 200000;
// Levels of ID3v2 chapter frames holding frames. Real files use one or two.
constexpr int kMaxId3ChapterDepth = 8;

// The stack TagLib runs on.
constexpr std::size_t kLargeStack = std::size_t(256) << 20;

// Whether the file at path may be handed to TagLib: its ID3v2 tag (when it
// starts with one) and its MP4 atoms (when it is an MPEG-4 file by its
// extension or its "ftyp" atom) are nested within the limits. False with the
// reason in *why otherwise. A file that cannot be opened is left to TagLib
// (it fails to open it too).
bool mayHandToTagLib(const QString& path, const QString& extension, QString* why = nullptr);

// The checks on bytes already read (the whole file or its start).
bool mp4NestingAllowed(const QByteArray& bytes, QString* why = nullptr);
bool id3v2NestingAllowed(const QByteArray& bytes, QString* why = nullptr);

// Runs fn on a thread with a stack of kLargeStack bytes and waits for it, or
// at once when the calling thread is already such a thread. Answers false,
// without running fn, when no such thread can be made.
bool runWithLargeStack(const std::function<void()>& fn);
// Whether the calling thread is one runWithLargeStack made.
bool onLargeStack();

} // namespace ferrow::taglibguard
