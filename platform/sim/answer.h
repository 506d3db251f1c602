// How the simulated PC answered an interrupt.
#pragma once

namespace sim {

// Refused is a service that returns with the carry flag set.
enum class Answer { NotProvided, Done, Refused };

}  // namespace sim
