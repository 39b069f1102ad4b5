/*
 * Maps errno values to wording in the program's language. A fixed table is searched by number, and
 * a value it lacks is named by its number.
 */
#include "platform/SystemErrorText.h"

#include <cerrno>

namespace zembra {
namespace {

// One row of the table: the errno value, its symbolic name and the wording shown to the user.
struct SystemError {
  int error;
  const char* name;
  const char* text;
};

// The errors opening, reading, writing and replacing files and serial
// devices can meet.
constexpr SystemError kSystemErrors[] = {
    {EPERM, "EPERM", "不允许的操作"},
    {ENOENT, "ENOENT", "没有这个文件或目录"},
    {EINTR, "EINTR", "被信号中断"},
    {EIO, "EIO", "输入/输出错误"},
    {ENXIO, "ENXIO", "没有这个设备或地址"},
    {EBADF, "EBADF", "文件描述符无效"},
    {EAGAIN, "EAGAIN", "资源暂时不可用"},
    {ENOMEM, "ENOMEM", "内存不足"},
    {EACCES, "EACCES", "权限不足"},
    {EFAULT, "EFAULT", "地址无效"},
    {EBUSY, "EBUSY", "设备或资源正忙"},
    {EEXIST, "EEXIST", "文件已存在"},
    {EXDEV, "EXDEV", "不能跨文件系统操作"},
    {ENODEV, "ENODEV", "没有这个设备"},
    {ENOTDIR, "ENOTDIR", "路径中有一项不是文件夹"},
    {EISDIR, "EISDIR", "这是一个文件夹"},
    {EINVAL, "EINVAL", "参数无效"},
    {ENFILE, "ENFILE", "系统打开的文件过多"},
    {EMFILE, "EMFILE", "本程序打开的文件过多"},
    {ENOTTY, "ENOTTY", "不是终端设备"},
    {ETXTBSY, "ETXTBSY", "文件正被执行"},
    {EFBIG, "EFBIG", "文件过大"},
    {ENOSPC, "ENOSPC", "磁盘空间不足"},
    {ESPIPE, "ESPIPE", "不能定位"},
    {EROFS, "EROFS", "文件系统只读"},
    {EMLINK, "EMLINK", "链接过多"},
    {EPIPE, "EPIPE", "管道已断开"},
    {ERANGE, "ERANGE", "结果超出范围"},
    {ENAMETOOLONG, "ENAMETOOLONG", "文件名过长"},
    {ENOLCK, "ENOLCK", "没有可用的锁"},
    {ENOSYS, "ENOSYS", "功能未实现"},
    {ENOTEMPTY, "ENOTEMPTY", "文件夹不为空"},
    {ELOOP, "ELOOP", "符号链接层数过多"},
    {EOVERFLOW, "EOVERFLOW", "数值过大"},
    {EILSEQ, "EILSEQ", "无效或不完整的字符"},
    {EOPNOTSUPP, "EOPNOTSUPP", "不支持这个操作"},
    {ETIMEDOUT, "ETIMEDOUT", "超时"},
    {ESTALE, "ESTALE", "文件句柄已失效"},
    {EDQUOT, "EDQUOT", "超出磁盘配额"},
    {ECANCELED, "ECANCELED", "操作已取消"},
    {EPROTO, "EPROTO", "协议错误"},
};

}  // namespace

// A linear search where the first matching row wins. An unknown value such as 9999 gives "系统错误（错误号
// 9999）".
std::string SystemErrorText(int error) {
  for (const SystemError& e : kSystemErrors)
    if (e.error == error) return std::string(e.text) + "（" + e.name + "）";
  return "系统错误（错误号 " + std::to_string(error) + "）";
}

}  // namespace zembra
