// How the simulated PC answered an interrupt.
#pragma once

namespace sim {

// Refused is a service that returns with the carry flag set. Waits: the
// service cannot answer yet (a key is awaited) and is asked again after the
// next interrupt; WaitsForever: nothing could ever let it answer.
enum class Answer { NotProvided, Done, Refused, Waits, WaitsForever };

}  // namespace sim
