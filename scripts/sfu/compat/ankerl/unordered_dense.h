// Compatibility shim: maps the ankerl::unordered_dense API subset used by the
// mediasoup worker (map, set, hash) onto the C++ standard library, because
// Debian bookworm does not package ankerl/unordered_dense. Iteration order and
// performance differ from the real library; semantics used by mediasoup do not.
#ifndef MS_ANKERL_UNORDERED_DENSE_COMPAT_H
#define MS_ANKERL_UNORDERED_DENSE_COMPAT_H

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ankerl::unordered_dense
{
	template<class T, class Enable = void>
	struct hash : std::hash<T>
	{
	};

	template<
	  class Key,
	  class T,
	  class Hash      = hash<Key>,
	  class KeyEqual  = std::equal_to<Key>,
	  class Allocator = std::allocator<std::pair<const Key, T>>>
	using map = std::unordered_map<Key, T, Hash, KeyEqual, Allocator>;

	template<
	  class Key,
	  class Hash      = hash<Key>,
	  class KeyEqual  = std::equal_to<Key>,
	  class Allocator = std::allocator<Key>>
	using set = std::unordered_set<Key, Hash, KeyEqual, Allocator>;
} // namespace ankerl::unordered_dense

#endif // MS_ANKERL_UNORDERED_DENSE_COMPAT_H
