/*
 * Builds the image tools' common errors, each pairing a kind that code can test with a fixed
 * sentence for the user; none of them says which picture failed.
 */
#include "TALVORN/files/imagetools/ImageToolError.h"

namespace talvorn {

ImageToolError ImageToolError::limit()
{
    return {Kind::limit, QStringLiteral("This image is too large to open.")};
}

ImageToolError ImageToolError::unsupported()
{
    return {Kind::unsupported, QStringLiteral("This image format or content is not supported.")};
}

ImageToolError ImageToolError::decode()
{
    return {Kind::decode, QStringLiteral("This image could not be decoded.")};
}

ImageToolError ImageToolError::encode()
{
    return {Kind::encode, QStringLiteral("This image could not be encoded.")};
}

} // namespace talvorn
