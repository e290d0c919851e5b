#pragma once
// The server's show-dialog call as a whole-client test hands it to the test server's --call:
// the call's number, a colon and its bytes in hexadecimal.

#include <cstdint>
#include <cstdio>
#include <string>

#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"

// The show-dialog call (61) of an input dialog (style 1): id 7, the title, two buttons (OK
// and Cancel, each a length byte and the text), the body compressed.
inline std::string InputDialogCall(const std::string& title, const std::string& body)
{
    BitStream call;
    BitStream_WriteU16(call, 7);
    BitStream_WriteU8(call, 1);
    for (const std::string& text : {title, std::string("OK"), std::string("Cancel")}) {
        BitStream_WriteU8(call, static_cast<uint8_t>(text.size()));
        call.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    }
    HuffmanStringCodec::AddReference();
    HuffmanStringCodec::Instance()->EncodeString(body.data(), static_cast<int>(body.size()), call, 0);
    HuffmanStringCodec::RemoveReference();
    std::string hex = "61:";
    char digits[3];
    for (int i = 0; i < call.GetNumberOfBytesUsed(); ++i) {
        std::snprintf(digits, sizeof digits, "%02x", call.GetData()[i]);
        hex += digits;
    }
    return hex;
}
