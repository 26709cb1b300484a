/*
 * Tests two password keyrings and how DataLayerOwner comes by one. The in-memory keyring must keep
 * entries apart by login and type, and the SecretServiceKeyring must fail quietly when it can
 * reach no session bus, a state ScopedEnv sets up through the process environment. The last test
 * builds the owner with and without a keyring from the caller.
 */
#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "core/account/password_keyring.h"
#include "core/context/data_layer_owner.h"

namespace {

// Sets an environment variable (or removes it) for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    // Keeps a variable that was unset apart from one set to an empty string, so the destructor
    // restores the right state.
    had_ = old != nullptr;
    // Copied, because setenv or unsetenv may invalidate the pointer getenv returned.
    if (had_) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Not copied: the name must outlive the object, as a string literal does.
  const char* name_;
  bool had_;
  std::string old_;
};

TEST(PasswordKeyringTest, InMemoryKeyringKeysByLoginAndType) {
  Brindle::InMemoryPasswordKeyring keyring;
  EXPECT_TRUE(keyring.Store("u@x.cn", "mail", "p1"));
  EXPECT_TRUE(keyring.Store("u@x.cn", "phone", "p2"));
  // Differs from the first entry only in the case of the login, and must not overwrite "p1".
  EXPECT_TRUE(keyring.Store("U@x.cn", "mail", "p3"));
  std::string password;
  ASSERT_TRUE(keyring.Lookup("u@x.cn", "mail", &password));
  EXPECT_EQ("p1", password);
  ASSERT_TRUE(keyring.Lookup("u@x.cn", "phone", &password));
  EXPECT_EQ("p2", password);
  ASSERT_TRUE(keyring.Lookup("U@x.cn", "mail", &password));
  EXPECT_EQ("p3", password);
  EXPECT_TRUE(keyring.Remove("u@x.cn", "mail"));
  EXPECT_FALSE(keyring.Lookup("u@x.cn", "mail", &password));
  EXPECT_TRUE(keyring.Lookup("u@x.cn", "phone", &password));

  keyring.set_available(false);
  // The phone entry was found just above, so the failures from here on come from the keyring being
  // unavailable.
  EXPECT_FALSE(keyring.Store("a", "b", "c"));
  EXPECT_FALSE(keyring.Lookup("u@x.cn", "phone", &password));
}

TEST(PasswordKeyringTest, WithoutASessionBusNothingIsRemembered) {
  // Both variables matter: without an address, D-Bus clients may look for the bus socket in the
  // runtime directory.
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  ScopedEnv runtime("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir");
  Brindle::SecretServiceKeyring keyring;
  EXPECT_FALSE(keyring.Store("u@x.cn", "mail", "secret"));
  std::string password = "untouched";
  EXPECT_FALSE(keyring.Lookup("u@x.cn", "mail", &password));
  EXPECT_EQ("untouched", password);
  // Unlike Store and Lookup, Remove reports success here.
  EXPECT_TRUE(keyring.Remove("u@x.cn", "mail"));
}

// The data layer's owner holds the keyring it is built with, else the
// desktop's; what the account manager keeps goes there (the account
// manager's tests read it back).
TEST(PasswordKeyringTest, TheDataLayerOwnerHoldsTheKeyringItIsBuiltWith) {
  Brindle::InMemoryPasswordKeyring keyring;
  {
    // The keyring is declared outside this block, so it outlives the owner that points to it.
    Brindle::DataLayerOwner given(&keyring);
    EXPECT_EQ(&keyring, given.keyring());
  }
  Brindle::DataLayerOwner own;
  EXPECT_TRUE(own.keyring());
  EXPECT_NE(&keyring, own.keyring());
}

}  // namespace
