"""Animation packs: reading, checking, installing and writing `*.zorvik` files.

Zorvik.Installer and swf2zorvik call the functions below through their Python binding; the release
signing tool (tools/zorvik-sign-pack) writes packs with `write_pack`.

A pack is one zip archive holding
    manifest.json   what the pack is (see below), UTF-8 JSON
    manifest.sig    "ed25519:<public key hex> <signature hex>", the signer's key and its Ed25519
                    signature over SIGNATURE_CONTEXT + the bytes of manifest.json
    <folder>/...    the files of one animation folder, exactly those the manifest lists

The manifest:
    {"format": 1, "program_version": "2_3_0", "modules": ["world"], "category": "Flash",
     "folder": "my_movie", "files": [{"name": "script.cfg", "size": 123, "sha256": "..."}, ...]}

The signature covers the manifest and the manifest holds the SHA-256 of every file, so changing,
adding or removing any file breaks the pack. A pack installs only when its signer is trusted: the
key the program passes in (its pack public key setting) or a key listed in the user's
$XDG_CONFIG_HOME/zorvik/trusted_keys (one "ed25519:<hex>" per line, anything after a blank and
lines starting with "#" are comments).

Failures raise exceptions whose text starts with one of the reason texts the programs look for:
"Bad Signature", "Bad Version", "Missing Modules", "Directory Exists"; "Permission denied" and
"No such file or directory" come from the system's own errors. A damaged pack raises PackError
with "Damaged pack". No text taken from a pack ever goes into an error message, so a pack cannot
choose the reason it is refused with.
"""

import binascii
import ctypes
import ctypes.util
import errno
import hashlib
import io
import json
import os
import re
import shutil
import stat
import tempfile
import unicodedata
import urllib.parse
import urllib.request
import zipfile
import zlib

PACK_FORMAT = 1
PACK_SUFFIX = ".zorvik"
MANIFEST_NAME = "manifest.json"
SIGNATURE_NAME = "manifest.sig"
SIGNATURE_CONTEXT = b"zorvik-pack-signature-v1\0"
KEY_PREFIX = "ed25519:"
PRIVATE_KEY_PREFIX = "ed25519-private:"

# Limits of a pack that is read; a pack beyond them is refused before anything is written.
MAX_ENTRIES = 1000
MAX_FILE_SIZE = 64 * 1024 * 1024
MAX_TOTAL_SIZE = 256 * 1024 * 1024
MAX_MANIFEST_SIZE = 1024 * 1024
MAX_SIGNATURE_SIZE = 1024
MAX_NAME_BYTES = 255
MAX_PATH_BYTES = 1024
MAX_DEPTH = 8
# Limit of a download.
MAX_DOWNLOAD_SIZE = 512 * 1024 * 1024
DOWNLOAD_TIMEOUT_SECONDS = 60

CHUNK = 64 * 1024

# The files the pack creator puts into a Flash pack besides those it is given.
FLASH_PLAYER_SCRIPT = "flash_movie.py"
FLASH_MOVIE_NAME = "movie.swf"
FLASH_MODULES = ["world"]


class PackError(Exception):
    """A pack that cannot be read or installed."""


class BadSignature(PackError):
    def __init__(self, detail):
        PackError.__init__(self, "Bad Signature: " + detail)


class BadVersion(PackError):
    def __init__(self, detail):
        PackError.__init__(self, "Bad Version: " + detail)


class MissingModules(PackError):
    def __init__(self, detail):
        PackError.__init__(self, "Missing Modules: " + detail)


class DirectoryExists(PackError):
    def __init__(self, detail):
        PackError.__init__(self, "Directory Exists: " + detail)


def _damaged(detail):
    return PackError("Damaged pack: " + detail)


def _tampered():
    """Content that is not what the signed manifest says was changed after signing."""
    return BadSignature("the pack's content does not match its signed manifest")


# ---------------------------------------------------------------------------------------------
# Ed25519, from python3-nacl or else python3-cryptography (both Debian packages). Imported when
# first needed, so that the programs start without either.

def _ed25519():
    try:
        import nacl.exceptions
        import nacl.signing

        class Nacl:
            @staticmethod
            def public_from_seed(seed):
                return bytes(nacl.signing.SigningKey(seed).verify_key)

            @staticmethod
            def sign(seed, message):
                return nacl.signing.SigningKey(seed).sign(message).signature

            @staticmethod
            def verify(public, signature, message):
                try:
                    nacl.signing.VerifyKey(public).verify(message, signature)
                    return True
                except (nacl.exceptions.BadSignatureError, ValueError, TypeError):
                    return False

        return Nacl
    except ImportError:
        pass
    from cryptography.exceptions import InvalidSignature
    from cryptography.hazmat.primitives import serialization
    from cryptography.hazmat.primitives.asymmetric import ed25519

    class Cryptography:
        @staticmethod
        def public_from_seed(seed):
            key = ed25519.Ed25519PrivateKey.from_private_bytes(seed).public_key()
            return key.public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)

        @staticmethod
        def sign(seed, message):
            return ed25519.Ed25519PrivateKey.from_private_bytes(seed).sign(message)

        @staticmethod
        def verify(public, signature, message):
            try:
                ed25519.Ed25519PublicKey.from_public_bytes(public).verify(signature, message)
                return True
            except (InvalidSignature, ValueError):
                return False

    return Cryptography


def _hex_bytes(text, size):
    """`size` bytes written as 2 * size lower-case hex digits, or None."""
    if not isinstance(text, str) or len(text) != 2 * size:
        return None
    if any(c not in "0123456789abcdef" for c in text):
        return None
    return binascii.unhexlify(text)


def parse_public_key(text):
    """The 32 key bytes of "ed25519:<64 hex digits>", or None."""
    text = text.strip() if isinstance(text, str) else ""
    if not text.startswith(KEY_PREFIX):
        return None
    return _hex_bytes(text[len(KEY_PREFIX):], 32)


def format_public_key(public):
    return KEY_PREFIX + binascii.hexlify(public).decode("ascii")


def config_folder():
    """$XDG_CONFIG_HOME/zorvik (by default ~/.config/zorvik)."""
    home = os.environ.get("XDG_CONFIG_HOME", "")
    if not os.path.isabs(home):
        home = os.path.join(os.path.expanduser("~"), ".config")
    return os.path.join(home, "zorvik")


def trusted_keys_path():
    return os.path.join(config_folder(), "trusted_keys")


def user_signing_key_path():
    return os.path.join(config_folder(), "pack_signing_key")


def read_trusted_keys(path=None):
    """The keys of the user's trusted-keys file (a missing file trusts nothing more)."""
    path = path or trusted_keys_path()
    keys = []
    try:
        with open(path, "r", encoding="utf-8", errors="replace") as f:
            for line in f:
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                key = parse_public_key(line.split()[0])
                if key is not None:
                    keys.append(key)
    except FileNotFoundError:
        pass
    return keys


def _write_file_atomically(path, data, mode=0o644):
    """The file holds `data` afterwards, or is as it was: a temporary file beside it, synced and
    renamed over it."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".",
                                     suffix=".tmp")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fchmod(f.fileno(), mode)
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except BaseException:
        _remove_quietly(temporary)
        raise


def _remove_quietly(path):
    try:
        os.unlink(path)
    except OSError:
        pass


def add_trusted_key(public, comment, path=None):
    """Adds a key to the trusted-keys file unless it is listed already."""
    path = path or trusted_keys_path()
    if public in read_trusted_keys(path):
        return
    os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
    try:
        with open(path, "rb") as f:
            old = f.read()
    except FileNotFoundError:
        old = b""
    if old and not old.endswith(b"\n"):
        old += b"\n"
    line = format_public_key(public) + " " + comment.replace("\n", " ") + "\n"
    _write_file_atomically(path, old + line.encode("utf-8"), 0o644)


def read_private_key(path):
    """The 32-byte seed of a private key file ("ed25519-private:<64 hex digits>")."""
    with open(path, "r", encoding="ascii", errors="replace") as f:
        text = f.read(4096).strip()
    seed = None
    if text.startswith(PRIVATE_KEY_PREFIX):
        seed = _hex_bytes(text[len(PRIVATE_KEY_PREFIX):], 32)
    if seed is None:
        raise ValueError("not a Zorvik pack signing key: " + path)
    return seed


def create_private_key(path):
    """Makes a new key file, readable by the user alone. Never replaces an existing file
    (FileExistsError). Returns the seed."""
    seed = os.urandom(32)
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, mode=0o700, exist_ok=True)
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".signing_key.", suffix=".tmp")
    try:
        with os.fdopen(fd, "w", encoding="ascii") as f:
            os.fchmod(f.fileno(), 0o600)
            f.write(PRIVATE_KEY_PREFIX + binascii.hexlify(seed).decode("ascii") + "\n")
            f.flush()
            os.fsync(f.fileno())
        # A link never replaces: of two programs making the key at once, one wins.
        os.link(temporary, path)
    finally:
        _remove_quietly(temporary)
    return seed


def user_signing_key():
    """The user's own pack signing key, made on first use and its public key added to the
    user's trusted keys."""
    path = user_signing_key_path()
    try:
        seed = read_private_key(path)
    except FileNotFoundError:
        try:
            seed = create_private_key(path)
        except FileExistsError:
            seed = read_private_key(path)
    if stat.S_IMODE(os.stat(path).st_mode) & 0o077:
        os.chmod(path, 0o600)
    add_trusted_key(_ed25519().public_from_seed(seed), "own pack signing key")
    return seed


# ---------------------------------------------------------------------------------------------
# Names

def _is_valid_name(name):
    """One file or folder name of a pack, or of a pack file: no separators, no "." or "..", not
    hidden (the scripts tree skips those), no control characters, not too long."""
    if not isinstance(name, str) or not name or name in (".", ".."):
        return False
    if name.startswith(".") or name != name.strip():
        return False
    if "/" in name or "\\" in name:
        return False
    if any(unicodedata.category(c) in ("Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp") for c in name):
        return False
    try:
        encoded = name.encode("utf-8")
    except UnicodeEncodeError:
        return False
    return len(encoded) <= MAX_NAME_BYTES and not name.endswith(".tmp")


def _is_valid_relative_path(path):
    """A path inside an animation folder: valid names joined by "/", not absolute, not deep."""
    if not isinstance(path, str) or not path or path.startswith("/"):
        return False
    if len(path.encode("utf-8", "surrogatepass")) > MAX_PATH_BYTES:
        return False
    parts = path.split("/")
    return len(parts) <= MAX_DEPTH and all(_is_valid_name(part) for part in parts)


def is_valid_target_name(text):
    """True when `text` names a pack file that can be written and later installed: a valid file
    name ending in ".zorvik" (with something before it), in a folder that exists."""
    if not isinstance(text, str) or not text or "\0" in text:
        return False
    folder, name = os.path.split(text)
    if not _is_valid_name(name) or not name.endswith(PACK_SUFFIX) or name == PACK_SUFFIX:
        return False
    return os.path.isdir(folder) if folder else True


def is_file_exists(path):
    """True when something (a file, a folder, a link) exists at `path`."""
    return isinstance(path, str) and "\0" not in path and os.path.lexists(path)


def _starts_with(path, signatures):
    try:
        if not os.path.isfile(path):
            return False
        with open(path, "rb") as f:
            head = f.read(8)
    except (OSError, ValueError, TypeError):
        return False
    return any(head.startswith(s) for s in signatures)


def is_swf_file(path):
    """True for a Flash movie: uncompressed (FWS), zlib (CWS) or LZMA (ZWS) compressed."""
    return _starts_with(path, (b"FWS", b"CWS", b"ZWS"))


def is_png_file(path):
    """True for a PNG picture (its eight-byte signature)."""
    return _starts_with(path, (b"\x89PNG\r\n\x1a\n",))


# ---------------------------------------------------------------------------------------------
# Versions and modules

def _version_numbers(text):
    if not isinstance(text, str) or not text:
        return None
    parts = text.split("_")
    if len(parts) != 3 or not all(p.isdigit() and len(p) <= 4 for p in parts):
        return None
    return tuple(int(p) for p in parts)


def _check_version(pack_version, program_version):
    """A pack installs on the program version it was made for and on later ones of the same
    major version."""
    pack = _version_numbers(pack_version)
    program = _version_numbers(program_version)
    if pack is None:
        raise BadVersion("the pack does not say which program version it was made for")
    if program is None or pack[0] != program[0] or pack > program:
        raise BadVersion("the pack was made for another program version")


def _module_installed(modules_folder, name):
    if not isinstance(name, str) or not name.isidentifier():
        return False
    return (os.path.isfile(os.path.join(modules_folder, name + ".py"))
            or os.path.isfile(os.path.join(modules_folder, name, "__init__.py")))


def _check_modules(modules_folder, modules):
    missing = [m for m in modules if not _module_installed(modules_folder, m)]
    if missing:
        raise MissingModules("%d module(s) the pack needs are not installed" % len(missing))


# ---------------------------------------------------------------------------------------------
# Reading a pack

def _read_member(archive, info, limit):
    if info.file_size > limit:
        raise _damaged("an entry is larger than allowed")
    with archive.open(info) as f:
        data = f.read(limit + 1)
    if len(data) > limit:
        raise _damaged("an entry is larger than allowed")
    return data


def _entry_type(info):
    """'file', 'folder' or None (a link, a device, a fifo, a socket)."""
    mode = info.external_attr >> 16
    kind = stat.S_IFMT(mode)
    if info.is_dir():
        return "folder" if kind in (0, stat.S_IFDIR) else None
    if kind not in (0, stat.S_IFREG):
        return None
    return "file"


def _open_archive(pack_path):
    try:
        archive = zipfile.ZipFile(pack_path, "r")
    except (zipfile.BadZipFile, EOFError, ValueError, NotImplementedError):
        raise _damaged("not a zip archive, or a truncated one")
    except OSError as e:
        if e.errno == errno.EINVAL:  # an offset before the start of the file
            raise _damaged("not a zip archive, or a truncated one")
        raise
    except zipfile.LargeZipFile:
        raise _damaged("the archive is too large")
    return archive


def _verify_signature(manifest_bytes, signature_text, trusted):
    parts = signature_text.split()
    if len(parts) != 2:
        raise BadSignature("the signature entry is malformed")
    signer = parse_public_key(parts[0])
    signature = _hex_bytes(parts[1], 64)
    if signer is None or signature is None:
        raise BadSignature("the signature entry is malformed")
    if signer not in trusted:
        raise BadSignature("the pack was signed by a key that is not trusted")
    if not _ed25519().verify(signer, signature, SIGNATURE_CONTEXT + manifest_bytes):
        raise BadSignature("the signature does not match the pack")


def _parse_manifest(manifest_bytes):
    try:
        manifest = json.loads(manifest_bytes.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        raise _damaged("the manifest is not valid JSON")
    if not isinstance(manifest, dict) or manifest.get("format") != PACK_FORMAT:
        raise _damaged("the manifest has an unknown format")
    folder = manifest.get("folder")
    modules = manifest.get("modules", [])
    files = manifest.get("files")
    if not _is_valid_name(folder):
        raise _damaged("the manifest names an invalid folder")
    if not isinstance(modules, list) or not all(isinstance(m, str) for m in modules):
        raise _damaged("the manifest's module list is malformed")
    if not isinstance(files, list) or not files or len(files) > MAX_ENTRIES:
        raise _damaged("the manifest's file list is malformed")
    entries = {}
    total = 0
    for entry in files:
        if not isinstance(entry, dict):
            raise _damaged("the manifest's file list is malformed")
        name, size, digest = entry.get("name"), entry.get("size"), entry.get("sha256")
        if not _is_valid_relative_path(name):
            raise _damaged("the manifest names an invalid file")
        if not isinstance(size, int) or isinstance(size, bool) or not 0 <= size <= MAX_FILE_SIZE:
            raise _damaged("a file of the manifest is larger than allowed")
        if _hex_bytes(digest, 32) is None:
            raise _damaged("the manifest's file list is malformed")
        if name in entries:
            raise _damaged("the manifest lists a file twice")
        entries[name] = (size, digest)
        total += size
    if total > MAX_TOTAL_SIZE:
        raise _damaged("the pack is larger than allowed")
    names = set(entries)
    for name in names:
        # A file may not also be a folder of another file.
        parts = name.split("/")
        for i in range(1, len(parts)):
            if "/".join(parts[:i]) in names:
                raise _damaged("the manifest lists a file inside a file")
    return manifest, folder, modules, entries


def _check_members(archive, folder, entries):
    """The members of the archive are the manifest, the signature and exactly the listed files
    below the folder (plus folder entries for them), each a plain file."""
    infos = archive.infolist()
    if len(infos) > MAX_ENTRIES + 2 + MAX_ENTRIES * MAX_DEPTH:
        raise _damaged("the archive has too many entries")
    members = {}
    prefix = folder + "/"
    folders = set()
    for name in entries:
        parts = name.split("/")
        for i in range(1, len(parts)):
            folders.add("/".join(parts[:i]))
    for info in infos:
        name = info.filename
        if name in (MANIFEST_NAME, SIGNATURE_NAME):
            continue
        kind = _entry_type(info)
        if kind is None:
            raise _damaged("the archive holds a link or a special file")
        if info.flag_bits & 0x1:
            raise _damaged("the archive holds an encrypted entry")
        if not name.startswith(prefix):
            raise _damaged("the archive holds an entry outside the animation folder")
        relative = name[len(prefix):]
        if kind == "folder":
            relative = relative.rstrip("/")
            if relative and not _is_valid_relative_path(relative):
                raise _damaged("the archive holds an entry with an invalid name")
            if relative and relative not in folders:
                raise _tampered()
            continue
        if not _is_valid_relative_path(relative):
            raise _damaged("the archive holds an entry with an invalid name")
        if relative not in entries:
            raise _tampered()
        if relative in members:
            raise _damaged("the archive holds a file twice")
        members[relative] = info
    if set(members) != set(entries):
        raise _tampered()
    return members


def read_pack(pack_path, trusted_keys, program_version, modules_folder):
    """Opens and checks a pack: its signature against `trusted_keys` (a list of 32-byte keys),
    its version, its modules and its entries. Returns (archive, manifest, folder, members) for
    `extract`; nothing is written."""
    archive = _open_archive(pack_path)
    try:
        infos = archive.infolist()
        if len(infos) > MAX_ENTRIES * (MAX_DEPTH + 1) + 2:
            raise _damaged("the archive has too many entries")
        names = [info.filename for info in infos]
        if names.count(MANIFEST_NAME) != 1:
            raise _damaged("the pack has no manifest, or more than one")
        if names.count(SIGNATURE_NAME) != 1:
            raise BadSignature("the pack is not signed, or signed twice")
        manifest_bytes = _read_member(archive, archive.getinfo(MANIFEST_NAME), MAX_MANIFEST_SIZE)
        signature_bytes = _read_member(archive, archive.getinfo(SIGNATURE_NAME),
                                       MAX_SIGNATURE_SIZE)
        try:
            signature_text = signature_bytes.decode("ascii")
        except UnicodeDecodeError:
            raise BadSignature("the signature entry is malformed")
        _verify_signature(manifest_bytes, signature_text, trusted_keys)
        manifest, folder, modules, entries = _parse_manifest(manifest_bytes)
        _check_version(manifest.get("program_version"), program_version)
        _check_modules(modules_folder, modules)
        members = _check_members(archive, folder, entries)
        return archive, manifest, folder, members, entries
    except (zipfile.BadZipFile, EOFError, zlib.error, NotImplementedError):
        archive.close()
        raise _damaged("the archive is damaged")
    except OSError as e:
        archive.close()
        if e.errno == errno.EINVAL:
            raise _damaged("the archive is damaged")
        raise
    except BaseException:
        archive.close()
        raise


# ---------------------------------------------------------------------------------------------
# Installing

def _libc():
    return ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)


_RENAME_NOREPLACE = 1
_RENAME_EXCHANGE = 2
_AT_FDCWD = -100


def _renameat2(source, target, flags):
    """renameat2(2); raises OSError. ENOSYS/EINVAL when the system or file system lacks it."""
    libc = _libc()
    function = getattr(libc, "renameat2", None)
    if function is None:
        raise OSError(errno.ENOSYS, "renameat2 is not available")
    function.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
                         ctypes.c_uint]
    if function(_AT_FDCWD, os.fsencode(source), _AT_FDCWD, os.fsencode(target), flags) != 0:
        code = ctypes.get_errno()
        raise OSError(code, os.strerror(code), target)


def _remove_tree(path):
    """Removes a folder of ours (or a link or file standing in its place) without following
    links."""
    try:
        if os.path.islink(path) or not os.path.isdir(path):
            os.unlink(path)
        else:
            shutil.rmtree(path)
    except FileNotFoundError:
        pass


# Temporary folders of an install: ".<folder>.<pid>.[old.]<random>.tmp" in the scripts folder,
# hidden from the scripts tree. One whose process is gone (an install that was killed) is removed
# by the next install.
_TEMPORARY_NAME = re.compile(r"\.(.+)\.([0-9]+)\.(old\.)?[a-z0-9_]{8}\.tmp")


def _temporary_folder(scripts_folder, folder, kind=""):
    return tempfile.mkdtemp(dir=scripts_folder, prefix=".%s.%d.%s" % (folder, os.getpid(), kind),
                            suffix=".tmp")


def _process_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except OSError:
        return True  # another user's
    return True


def _remove_stale_temporaries(scripts_folder):
    try:
        names = os.listdir(scripts_folder)
    except OSError:
        return
    for name in names:
        match = _TEMPORARY_NAME.fullmatch(name)
        if not match or _process_alive(int(match.group(2))):
            continue
        path = os.path.join(scripts_folder, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path, ignore_errors=True)


def _place_new(temporary, target):
    """Renames the complete temporary folder to the target, which must not exist."""
    try:
        _renameat2(temporary, target, _RENAME_NOREPLACE)
        return
    except OSError as e:
        if e.errno == errno.EEXIST:
            raise DirectoryExists("an animation of this name is installed")
        if e.errno not in (errno.ENOSYS, errno.EINVAL):
            raise
    if os.path.lexists(target):
        raise DirectoryExists("an animation of this name is installed")
    os.rename(temporary, target)


def _place_over(temporary, target, scripts_folder, folder):
    """Puts the complete temporary folder in the place of the old animation in one step; the old
    one is removed afterwards. Where the file system cannot exchange two folders, the old one is
    first moved aside, and moved back if the new one cannot take its place."""
    try:
        _renameat2(temporary, target, _RENAME_EXCHANGE)
        _remove_tree(temporary)
        return
    except OSError as e:
        if e.errno == errno.ENOENT and not os.path.lexists(target):
            _place_new(temporary, target)
            return
        if e.errno not in (errno.ENOSYS, errno.EINVAL):
            raise
    aside = _temporary_folder(scripts_folder, folder, "old.")
    os.rmdir(aside)
    os.rename(target, aside)
    try:
        os.rename(temporary, target)
    except BaseException:
        os.rename(aside, target)
        raise
    _remove_tree(aside)


def _write_member(archive, info, path, size, digest):
    """Writes one file of the pack, counting what the archive really gives (its stated size is
    not trusted) and checking it against the manifest."""
    hasher = hashlib.sha256()
    written = 0
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC,
                 0o644)
    with os.fdopen(fd, "wb") as out, archive.open(info) as source:
        while True:
            chunk = source.read(CHUNK)
            if not chunk:
                break
            written += len(chunk)
            if written > size:
                raise _damaged("a file is larger than its manifest says")
            hasher.update(chunk)
            out.write(chunk)
        out.flush()
        os.fsync(out.fileno())
    if written != size or hasher.hexdigest() != digest:
        raise _tampered()


def _unpack(archive, members, entries, temporary):
    for relative in sorted(members):
        size, digest = entries[relative]
        parent = temporary
        for part in relative.split("/")[:-1]:
            parent = os.path.join(parent, part)
            if not os.path.isdir(parent):
                os.mkdir(parent, 0o755)
        try:
            _write_member(archive, members[relative], os.path.join(temporary, relative), size,
                          digest)
        except (zipfile.BadZipFile, EOFError, zlib.error):
            raise _damaged("the archive is damaged")
        except OSError as e:
            if e.errno == errno.EINVAL:
                raise _damaged("the archive is damaged")
            raise
        except NotImplementedError:
            raise _damaged("the archive uses an unknown compression")


def _trusted(public_key):
    keys = []
    key = parse_public_key(public_key) if isinstance(public_key, str) else None
    if key is not None:
        keys.append(key)
    keys.extend(read_trusted_keys())
    return keys


def extract(modules_folder, pack_path, scripts_folder, public_key, program_version, overwrite):
    """Installs a pack into the scripts folder and returns the folder that now holds the
    animation. Everything is unpacked into a hidden temporary folder beside the target (named
    ".<folder>.<pid>.<random>.tmp", which the scripts tree skips) and renamed into place only when it
    is complete, so a failed or interrupted install leaves the scripts folder as it was; with
    `overwrite` the old animation stays until the new one takes its place."""
    archive, manifest, folder, members, entries = read_pack(
        pack_path, _trusted(public_key), program_version, modules_folder)
    with archive:
        target = os.path.join(scripts_folder, folder)
        if os.path.lexists(target) and not overwrite:
            raise DirectoryExists("an animation of this name is installed")
        os.makedirs(scripts_folder, exist_ok=True)
        _remove_stale_temporaries(scripts_folder)
        temporary = _temporary_folder(scripts_folder, folder)
        try:
            os.chmod(temporary, 0o755)
            _unpack(archive, members, entries, temporary)
            if overwrite and os.path.lexists(target):
                _place_over(temporary, target, scripts_folder, folder)
            else:
                _place_new(temporary, target)
        except BaseException:
            _remove_tree(temporary)
            raise
    return target


# ---------------------------------------------------------------------------------------------
# Writing a pack

def _folder_files(folder):
    """The regular files below a folder as (relative path, full path), hidden ones left out.
    Links and special files are refused."""
    found = []
    for root, folders, files in os.walk(folder):
        folders[:] = sorted(f for f in folders if not f.startswith("."))
        for name in sorted(folders):
            if os.path.islink(os.path.join(root, name)):
                raise ValueError("a pack cannot hold a link: " + os.path.join(root, name))
        for name in sorted(files):
            if name.startswith(".") or name.endswith((".pyc", ".pyo")):
                continue
            full = os.path.join(root, name)
            if os.path.islink(full) or not os.path.isfile(full):
                raise ValueError("a pack can hold plain files only: " + full)
            found.append((os.path.relpath(full, folder).replace(os.sep, "/"), full))
    return found


def write_pack(target_pack, folder_name, files, seed, category="", modules=None,
               program_version="2_3_0"):
    """Writes a signed pack. `files` is a list of (name inside the folder, bytes or a source
    path); `seed` the signer's private key. The pack file is written beside the target and
    renamed over it, so an existing pack is replaced whole or not at all."""
    if not _is_valid_name(folder_name):
        raise ValueError("not a valid animation folder name: %r" % folder_name)
    modules = list(FLASH_MODULES if modules is None else modules)
    contents = []
    for name, source in files:
        if not _is_valid_relative_path(name):
            raise ValueError("not a valid file name in a pack: %r" % name)
        if isinstance(source, (bytes, bytearray)):
            data = bytes(source)
        else:
            with open(source, "rb") as f:
                data = f.read(MAX_FILE_SIZE + 1)
        if len(data) > MAX_FILE_SIZE:
            raise ValueError("a file is too large for a pack: %r" % name)
        contents.append((name, data))
    contents.sort()
    manifest = {
        "format": PACK_FORMAT,
        "program_version": program_version,
        "modules": modules,
        "category": category,
        "folder": folder_name,
        "files": [{"name": n, "size": len(d), "sha256": hashlib.sha256(d).hexdigest()}
                  for n, d in contents],
    }
    # Checked as a reader checks it, so nothing is written that would not install.
    manifest_bytes = json.dumps(manifest, indent=1, sort_keys=True).encode("utf-8")
    _parse_manifest(manifest_bytes)
    backend = _ed25519()
    signature = backend.sign(seed, SIGNATURE_CONTEXT + manifest_bytes)
    signature_line = "%s %s\n" % (format_public_key(backend.public_from_seed(seed)),
                                  binascii.hexlify(signature).decode("ascii"))
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(MANIFEST_NAME, manifest_bytes)
        archive.writestr(SIGNATURE_NAME, signature_line)
        for name, data in contents:
            info = zipfile.ZipInfo(folder_name + "/" + name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = (stat.S_IFREG | 0o644) << 16
            archive.writestr(info, data)
    _write_file_atomically(target_pack, buffer.getvalue(), 0o644)
    return target_pack


def pack_folder(source_folder, target_pack, seed, folder_name=None, modules=None,
                program_version="2_3_0"):
    """Writes an animation folder (with its script.cfg) as a signed pack."""
    files = _folder_files(source_folder)
    if not any(name == "script.cfg" for name, _ in files):
        raise ValueError("an animation folder needs a script.cfg: " + source_folder)
    name = folder_name or os.path.basename(os.path.normpath(source_folder))
    category = _script_cfg_value(os.path.join(source_folder, "script.cfg"), "category")
    return write_pack(target_pack, name, files, seed, category, modules, program_version)


def _script_cfg_value(path, key):
    with open(path, "r", encoding="utf-8", errors="replace") as f:
        text = f.read()
    start = text.find(key + ":")
    if start < 0:
        return ""
    rest = text[start + len(key) + 1:].lstrip()
    if not rest.startswith("name ="):
        return ""
    value = rest[len("name ="):].lstrip(" ")
    end = min([i for i in (value.find(";"), value.find(",")) if i >= 0] or [len(value)])
    return value[:end].strip()


def _folder_name_for(target_pack):
    """The animation folder name of a pack file: its name without ".zorvik"."""
    name = os.path.basename(target_pack)
    if name.endswith(PACK_SUFFIX):
        name = name[:-len(PACK_SUFFIX)]
    name = name.strip().lstrip(".")
    return name if _is_valid_name(name) else "flash_animation"


def _check_category(category):
    if (not isinstance(category, str) or not category.strip() or len(category) > 249
            or any(c in category for c in ";,\n\r\0")):
        raise ValueError("not a valid category: %r" % category)


def archive_swf(flash_player_folder, target_pack, movie, idle_png, highlighted_png,
                pressed_png, category):
    """Writes a Flash pack: the movie, the three button pictures, the player script from the
    application's Flash player folder and a script.cfg in the category, signed with the user's
    own key. A missing source raises "No such file or directory", a target that cannot be
    written "Permission denied"."""
    _check_category(category)
    player = os.path.join(flash_player_folder, FLASH_PLAYER_SCRIPT)
    sources = [(FLASH_PLAYER_SCRIPT, player), (FLASH_MOVIE_NAME, movie),
               ("button_idle.png", idle_png), ("button_highlighted.png", highlighted_png),
               ("button_pressed.png", pressed_png)]
    files = []
    for name, path in sources:
        with open(path, "rb") as f:
            files.append((name, f.read(MAX_FILE_SIZE + 1)))
    script_cfg = ("script: name = %s;\ncategory: name = %s;\n"
                  "button_idle: name = button_idle.png;\n"
                  "button_highlighted: name = button_highlighted.png;\n"
                  "button_pressed: name = button_pressed.png;\n") % (FLASH_PLAYER_SCRIPT,
                                                                      category)
    files.append(("script.cfg", script_cfg.encode("utf-8")))
    folder = os.path.dirname(os.path.abspath(target_pack))
    if not os.path.isdir(folder):
        raise FileNotFoundError(errno.ENOENT, os.strerror(errno.ENOENT), folder)
    if not os.access(folder, os.W_OK):
        raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), folder)
    write_pack(target_pack, _folder_name_for(target_pack), files, user_signing_key(), category,
               FLASH_MODULES)
    return target_pack


# ---------------------------------------------------------------------------------------------
# Downloading

def _report(progress):
    """Hands a progress value 0..255 to the program (module cpp), when it offers one."""
    try:
        import cpp
    except ImportError:
        return
    cpp.download_hook(progress)


def download_file(address):
    """Fetches an http or https address into a new temporary file and returns its path.
    Progress goes to cpp.download_hook as 0..255 while the size is known, and 255 at the end."""
    scheme = urllib.parse.urlsplit(address).scheme.lower()
    if scheme not in ("http", "https"):
        raise ValueError("only http and https addresses can be downloaded")
    suffix = os.path.splitext(urllib.parse.urlsplit(address).path)[1]
    if not suffix or len(suffix) > 16 or not all(c.isalnum() or c == "." for c in suffix):
        suffix = ""
    with urllib.request.urlopen(address, timeout=DOWNLOAD_TIMEOUT_SECONDS) as response:
        length = response.headers.get("Content-Length")
        total = int(length) if length and length.isdigit() else 0
        if total > MAX_DOWNLOAD_SIZE:
            raise PackError("Download too large")
        fd, path = tempfile.mkstemp(prefix="zorvik-download-", suffix=suffix)
        try:
            with os.fdopen(fd, "wb") as out:
                done = 0
                last = -1
                _report(0)
                while True:
                    chunk = response.read(CHUNK)
                    if not chunk:
                        break
                    done += len(chunk)
                    if done > MAX_DOWNLOAD_SIZE:
                        raise PackError("Download too large")
                    out.write(chunk)
                    if total:
                        progress = min(255, done * 255 // total)
                        if progress != last:
                            _report(progress)
                            last = progress
                if total and done != total:
                    raise PackError("Download incomplete")
                out.flush()
                os.fsync(out.fileno())
            if last != 255:
                _report(255)
        except BaseException:
            _remove_quietly(path)
            raise
    return path
