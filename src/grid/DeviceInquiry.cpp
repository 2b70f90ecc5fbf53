#include "grid/DeviceInquiry.h"

namespace ledra
{

InquiryReply readInquiryReply (const std::uint8_t* data, int size) noexcept
{
    InquiryReply reply;
    constexpr int replySize = 17;

    if (data == nullptr || size != replySize || data[0] != 0xF0 || data[1] != 0x7E || data[3] != 0x06 || data[4] != 0x02 || data[size - 1] != 0xF7)
        return reply;

    for (int i = 1; i < size - 1; ++i)
        if (data[i] >= 0x80)
            return reply;

    if (data[5] != 0x00 || data[6] != 0x20 || data[7] != 0x29)
    {
        reply.kind = InquiryReply::Kind::otherMaker;
        return reply;
    }

    reply.kind = InquiryReply::Kind::unknownFamily;

    for (int i = 0; i < 4; ++i)
        reply.version[(size_t) i] = data[12 + i];

    for (size_t m = 0; m < launchpadModels.size(); ++m)
    {
        const auto& model = launchpadModels[m];

        if (data[8] != model.familyLow || (data[9] != model.familyHigh && data[9] != bootloaderFamilyHigh))
            continue;

        reply.modelIndex = (int) m;
        reply.kind = data[9] == bootloaderFamilyHigh ? InquiryReply::Kind::bootloader : InquiryReply::Kind::launchpad;
    }

    return reply;
}

} // namespace ledra
