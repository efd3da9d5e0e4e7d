#pragma once

#include "TALVORN/files/filetools/BackgroundRemover.h"

#include <QImage>

#include <expected>

namespace talvorn {

// The subject mask of background removal. OpenCV, and the numeric libraries it brings (LAPACK, BLAS,
// TBB, the Fortran runtime), live in a module of their own (BackgroundMaskerOpenCV.cpp), opened the
// first time a background is removed (platform/libraries/ProgramModule.h); this interface is all the
// program knows of it.
class BackgroundMasker {
public:
    // BackgroundRemover::subjectMask's work on a picture already checked against its pixel limit.
    // Blocking; stateless, so any thread, several at a time.
    virtual std::expected<QImage, BackgroundRemovalError> subjectMask(const QImage& picture,
                                                                      const ArchiveCancellation& cancellation) const = 0;

protected:
    ~BackgroundMasker() = default;
};

inline constexpr char backgroundMaskerModule[] = "talvorn_opt_opencv.so";
inline constexpr char backgroundMaskerFactory[] = "talvorn_background_masker";

} // namespace talvorn
