// The lines a role's holder reads from a command connection (hello, sender's proof, command
// lines), checked and decoded in the holder's order with no socket in between, so that a
// long run reaches millions of inputs. FuzzChannel sends them to a real holder.
#include "FuzzSupport.h"

#include "core/window/AppWindowCommand.h"
#include "core/window/ChannelAuth.h"

using namespace zentrova;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QByteArray secret = ChannelAuth::loadSecret();
    const QList<QByteArray> lines = fuzz::bytesOf(data, size).split('\n');
    const QList<QByteArray> hello = lines.value(0).split(' ');
    const bool helloReadable = hello.size() == 2 && hello[0] == ChannelAuth::kHelloTag &&
                               hello[1].size() == ChannelAuth::kNonceBytes * 2;
    if (helloReadable) {
        // A sender without the secret cannot prove itself with the nonce it was sent.
        const QByteArray receiverNonce = ChannelAuth::freshNonce();
        const QByteArray expected = ChannelAuth::senderProof(secret, AppWindowRole::settings, hello[1], receiverNonce);
        if (ChannelAuth::constantTimeEquals(lines.value(1).trimmed(), expected)) fuzz::fail("a guessed proof passed");
    }
    for (qsizetype i = 2; i < lines.size(); ++i) {
        AppWindowCommand command;
        try {
            command = AppWindowCommand::fromLineJson(lines[i]);
        } catch (const std::exception&) {
            continue;  // the holder ends the connection
        }
        if (AppWindowCommand::fromLineJson(command.toLineJson()) != command) fuzz::fail("a command reads back as another");
    }
    return 0;
}
