/*
 * Runs keygen. The first two plain arguments name the private and public key files, and
 * GenerateKeyFiles makes and writes them. A failure is printed and its exit code returned, while
 * success prints where each half went and returns 0.
 */
#include "commands.h"

#include "key_files.h"
#include "tool_io.h"

int RunKeygen(const Invocation& invocation)
{
    const std::wstring& privatePath = invocation.arguments[0];
    const std::wstring& publicPath = invocation.arguments[1];
    const ToolFailure failure = GenerateKeyFiles(privatePath, publicPath);
    if (failure.failed())
        return PrintFailure(failure);
    PrintOut("wrote a new P-256 key pair, readable by you (and SYSTEM and the Administrators) only: the private key "
             "to " + Utf8(privatePath) +
             " (keep it secret and backed up: whoever holds it can publish to your players), the public key to " +
             Utf8(publicPath) + " (stamp it into Renewer.exe)\n");
    return 0;
}
