// Bit stream and reassembly throughput: bit fields of mixed widths written
// and read, and 16 KB messages put together from their 16 pieces.
#include <benchmark/benchmark.h>

#include <cstring>

#include "net/bit_stream.h"
#include "net/datagram_transport.h"
#include "net/net_reset.h"

namespace {

// Times the network code's bit stream and fragment reassembly in memory, with no socket involved.
// The write benchmark fills sendStream anew each iteration; the read benchmark fills it once,
// copies it to receiveStream and times only the reads. The reassembly benchmark builds its
// datagrams by hand and feeds them through receiveStream. The streams are globals, so each
// benchmark starts with ResetNetState.
constexpr int FIELDS = 4096;

void BM_WriteBitFields(benchmark::State& state)
{
    ResetNetState();
    for (auto _ : state) {
        BeginMessage(5);
        for (int i = 0; i < FIELDS; i++) {
            // The multiply is unsigned and wraps at 32 bits, which scatters the values. The widths
            // cycle through 1 to 31 bits: field 30 takes 31, field 31 takes 1 again.
            const int32_t v = i * 2654435761u;
            WriteBits(&v, 1 + (i % 31));
        }
        benchmark::DoNotOptimize(sendStream.data[sendStream.size]);
    }
    state.SetItemsProcessed(state.iterations() * FIELDS);
}
BENCHMARK(BM_WriteBitFields);

void BM_ReadBitFields(benchmark::State& state)
{
    ResetNetState();
    BeginMessage(5);
    for (int i = 0; i < FIELDS; i++) {
        const int32_t v = i * 2654435761u;
        WriteBits(&v, 1 + (i % 31));
    }
    const int32_t size = SentMessageSize();
    std::memcpy(receiveStream.data, sendStream.data, (size_t)size);
    for (auto _ : state) {
        BeginReading(size);
        int32_t v, sum = 0;
        // Steps over the 8 bits ahead of the first field, so that each read below has the width
        // its field was written with.
        ReadBits(&v, 8);
        for (int i = 0; i < FIELDS; i++) {
            ReadBits(&v, 1 + (i % 31));
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * FIELDS);
}
BENCHMARK(BM_ReadBitFields);

// The 16 fragment datagrams of a 16,383-byte message, filed one after the
// other as the receive loop would, until the message completes.
void BM_Reassemble16KB(benchmark::State& state)
{
    ResetNetState();
    constexpr int SIZE = MAX_REASSEMBLED_SIZE - 1;
    // The + 1 is for the last, shorter piece; a SIZE that divided evenly would add an empty one.
    constexpr int PIECES = SIZE / FRAGMENT_PAYLOAD_SIZE + 1;
    static uint8_t pieces[PIECES][FRAGMENT_HEADER_SIZE + FRAGMENT_PAYLOAD_SIZE];
    int lengths[PIECES];
    for (int i = 0; i < PIECES; i++) {
        const int n = i < PIECES - 1 ? FRAGMENT_PAYLOAD_SIZE : SIZE - FRAGMENT_PAYLOAD_SIZE * i;
        std::memcpy(pieces[i], MESSAGE_MAGIC, FRAGMENT_MAGIC_LAST_OFFSET);
        pieces[i][FRAGMENT_MAGIC_LAST_OFFSET] = FRAGMENT_MAGIC_LAST;
        pieces[i][4] = 1;   // fragment id 1
        pieces[i][5] = 0;
        pieces[i][6] = (uint8_t)i;
        pieces[i][7] = PIECES;
        std::memset(pieces[i] + FRAGMENT_HEADER_SIZE, i, (size_t)n);
        lengths[i] = FRAGMENT_HEADER_SIZE + n;
    }
    // Must come after the fill above, which would overwrite the header at the start of piece 0's
    // payload.
    PutMessageHeader(pieces[0] + FRAGMENT_HEADER_SIZE, MSG_TICK_STATE);
    senderAddress = 0x7F000001u;
    senderPort = 4000;
    for (auto _ : state) {
        int32_t got = 0;
        for (int i = 0; i < PIECES; i++) {
            std::memcpy(receiveStream.data, pieces[i], (size_t)lengths[i]);
            got = ReassembleFragment(lengths[i]);
        }
        benchmark::DoNotOptimize(got);
    }
    // Counts message bytes only, without the fragment headers, though the time includes copying
    // both.
    state.SetBytesProcessed(state.iterations() * SIZE);
}
BENCHMARK(BM_Reassemble16KB);

}  // namespace
