// Compatibility shim: exposes the libsrtp 3.0 (mediasoup fork "libsrtp3")
// API subset used by the mediasoup worker on top of Debian's libsrtp2 (2.5).
// Found via -I<this dir> before the system include path; C++ only.
#ifndef MS_SRTP3_COMPAT_H
#define MS_SRTP3_COMPAT_H

#ifdef MS_SRTP3_POLICY_OBJECT_API
// Newer libsrtp 3 makes srtp_policy_t an opaque handle; keep libsrtp2's struct
// under another name.
#define srtp_policy_t ms_srtp2_policy_t
#include <srtp2/srtp.h>
#undef srtp_policy_t
#else
#include <srtp2/srtp.h>
#endif

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#include <cstring>

// libsrtp 3 error codes that libsrtp 2.5 lacks (values unused by 2.5).
constexpr srtp_err_status_t srtp_err_status_buffer_small = static_cast<srtp_err_status_t>(28);
constexpr srtp_err_status_t srtp_err_status_cryptex_err  = static_cast<srtp_err_status_t>(29);

namespace ms_srtp3_compat
{
	using fn2 = srtp_err_status_t (*)(srtp_t, void*, int*);

	// Adapts libsrtp2's in-place calls to separate input and output buffers: the packet is copied
	// into out, and fn rewrites it there. On entry *outLen is the capacity of out; on success it
	// becomes the resulting packet length, and on an error it keeps the capacity.
	inline srtp_err_status_t copy_and_run(
	  fn2 fn, srtp_t ctx, const uint8_t* in, size_t inLen, uint8_t* out, size_t* outLen, size_t extra)
	{
		// extra is the room fn may need to grow the packet. With inLen 100 and a capacity of 100,
		// any nonzero extra is refused here before out is touched, while an extra of 0 passes.
		if (*outLen < inLen + extra)
			return srtp_err_status_buffer_small;
		// Equal pointers mean the caller already works in place; memmove also copes with buffers
		// that partly overlap.
		if (out != in)
			std::memmove(out, in, inLen);
		int len = static_cast<int>(inLen);
		const srtp_err_status_t err = fn(ctx, out, &len);
		if (err == srtp_err_status_ok)
			*outLen = static_cast<size_t>(len);
		return err;
	}
} // namespace ms_srtp3_compat

// libsrtp 3: out-of-place, size_t lengths, explicit MKI index (mediasoup uses 0).
inline srtp_err_status_t srtp_protect(
  srtp_t ctx, const uint8_t* rtp, size_t rtpLen, uint8_t* srtp, size_t* srtpLen, size_t /*mkiIndex*/)
{
	// The cast selects the library's three-argument overload, so this wrapper does not call
	// itself. The caller's buffer must have room for the longest trailer, even when the profile in
	// use appends less.
	return ms_srtp3_compat::copy_and_run(
	  static_cast<ms_srtp3_compat::fn2>(&::srtp_protect), ctx, rtp, rtpLen, srtp, srtpLen, SRTP_MAX_TRAILER_LEN);
}

// No extra room is asked for, but out must still hold the whole protected packet, trailer
// included, because it is decrypted there before the shorter length is reported.
inline srtp_err_status_t srtp_unprotect(
  srtp_t ctx, const uint8_t* srtp, size_t srtpLen, uint8_t* rtp, size_t* rtpLen)
{
	return ms_srtp3_compat::copy_and_run(
	  static_cast<ms_srtp3_compat::fn2>(&::srtp_unprotect), ctx, srtp, srtpLen, rtp, rtpLen, 0);
}

inline srtp_err_status_t srtp_protect_rtcp(
  srtp_t ctx, const uint8_t* rtcp, size_t rtcpLen, uint8_t* srtcp, size_t* srtcpLen, size_t /*mkiIndex*/)
{
	return ms_srtp3_compat::copy_and_run(
	  static_cast<ms_srtp3_compat::fn2>(&::srtp_protect_rtcp),
	  ctx,
	  rtcp,
	  rtcpLen,
	  srtcp,
	  srtcpLen,
	  SRTP_MAX_TRAILER_LEN);
}

inline srtp_err_status_t srtp_unprotect_rtcp(
  srtp_t ctx, const uint8_t* srtcp, size_t srtcpLen, uint8_t* rtcp, size_t* rtcpLen)
{
	return ms_srtp3_compat::copy_and_run(
	  static_cast<ms_srtp3_compat::fn2>(&::srtp_unprotect_rtcp), ctx, srtcp, srtcpLen, rtcp, rtcpLen, 0);
}

// libsrtp 3 renamed srtp_remove_stream(); both take the SSRC in network order.
inline srtp_err_status_t srtp_stream_remove(srtp_t session, uint32_t ssrc)
{
	return srtp_remove_stream(session, ssrc);
}
#ifdef MS_SRTP3_POLICY_OBJECT_API
// p.key points into keyAndSalt of the same object, so a plain copy of this struct would still
// refer to the original's key bytes. Pass the handle around instead.
struct ms_srtp3_policy
{
	ms_srtp2_policy_t p;
	unsigned char keyAndSalt[64];
};
typedef ms_srtp3_policy* srtp_policy_t;

// The caller owns the new policy and releases it with srtp_policy_destroy. Its key pointer stays
// null until srtp_policy_add_key succeeds.
inline srtp_err_status_t srtp_policy_create(srtp_policy_t* policy)
{
	*policy = new ms_srtp3_policy{};
	std::memset(&(*policy)->p, 0, sizeof((*policy)->p));
	return srtp_err_status_ok;
}

inline void srtp_policy_destroy(srtp_policy_t policy)
{
	delete policy;
}

inline srtp_err_status_t srtp_policy_set_ssrc(srtp_policy_t policy, srtp_ssrc_t ssrc)
{
	policy->p.ssrc = ssrc;
	return srtp_err_status_ok;
}

inline srtp_err_status_t srtp_policy_set_profile(srtp_policy_t policy, srtp_profile_t profile)
{
	srtp_err_status_t err = srtp_crypto_policy_set_from_profile_for_rtp(&policy->p.rtp, profile);
	// An error here leaves the RTCP half as it was.
	if (err != srtp_err_status_ok)
		return err;
	return srtp_crypto_policy_set_from_profile_for_rtcp(&policy->p.rtcp, profile);
}

inline srtp_err_status_t srtp_policy_add_key(
  srtp_policy_t policy,
  const uint8_t* key,
  size_t keyLen,
  const uint8_t* salt,
  size_t saltLen,
  const uint8_t* /*mki*/,
  size_t mkiLen)
{
	// Checked before any copying, so a refused key leaves the policy unchanged. A 16-byte key with
	// a 14-byte salt takes 30 of the 64 bytes, the salt starting at offset 16.
	if (mkiLen != 0 || keyLen + saltLen > sizeof(policy->keyAndSalt))
		return srtp_err_status_bad_param;
	std::memcpy(policy->keyAndSalt, key, keyLen);
	std::memcpy(policy->keyAndSalt + keyLen, salt, saltLen);
	// libsrtp2 reads key and salt as one contiguous run. A second call overwrites the first key.
	policy->p.key = policy->keyAndSalt;
	return srtp_err_status_ok;
}

inline srtp_err_status_t srtp_policy_set_allow_repeat_tx(srtp_policy_t policy, bool allow)
{
	policy->p.allow_repeat_tx = allow ? 1 : 0;
	return srtp_err_status_ok;
}

inline srtp_err_status_t srtp_policy_set_window_size(srtp_policy_t policy, size_t windowSize)
{
	policy->p.window_size = static_cast<unsigned long>(windowSize);
	return srtp_err_status_ok;
}

inline srtp_err_status_t srtp_create(srtp_t* session, srtp_policy_t policy)
{
	return ::srtp_create(session, &policy->p);
}
#endif // MS_SRTP3_POLICY_OBJECT_API
#endif // __cplusplus

#endif // MS_SRTP3_COMPAT_H
