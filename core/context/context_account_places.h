#ifndef CORE_CONTEXT_CONTEXT_ACCOUNT_PLACES_H_
#define CORE_CONTEXT_CONTEXT_ACCOUNT_PLACES_H_

namespace Brindle {

class AccountPlaces;

// The program's account places: the data folder of the data-layer root and
// its switch to the signed-in user. Lives for the whole process.
AccountPlaces* ContextAccountPlaces();

}  // namespace Brindle

#endif  // CORE_CONTEXT_CONTEXT_ACCOUNT_PLACES_H_
