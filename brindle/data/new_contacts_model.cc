#include "brindle/data/new_contacts_model.h"

NewContactsModel::NewContactsModel() {}
NewContactsModel::~NewContactsModel() {}

bool NewContactsModel::Init() { return true; }
void NewContactsModel::Shutdown() {}

void NewContactsModel::OnNewContacts(const std::vector<NewContactRecord>& contacts) {}
