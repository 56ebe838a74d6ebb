#pragma once

// The permission ids. Each names one menu command: it is the command's Tag on
// its menu item and tool button, the key it is registered under, and the
// roleid that roles and rolelist store for it. The numbers are kept in every
// database and backup: never renumber one.
namespace Permission {
enum Id : int {
  SetupMenu = 1,          // 【初始设置】 itself; 系统参数 is gated by it
  PieceworkEntry = 1001,  // 计件数据录入
  SalaryEntry = 1003,     // 工资数据录入
  CarryOver = 1005,       // 结转下月
  Payslips = 1301,        // 打印工资条
  PaymentSheet = 1303,    // 工资发放表
  SalarySummary = 1305,   // 工资汇总表
  Trades = 1503,          // 计件工种设置
  Processes = 1505,       // 计件工序设置
  Coefficients = 1507,    // 计件系数设置
  SalaryItems = 1509,     // 工资项目定义
  Formulas = 1511,        // 计算公式定义
  Departments = 1512,     // 部门设置
  Positions = 1513,       // 职位设置
  Roster = 1515,          // 员工名册管理
  Operators = 1701,       // 操作员管理
  OperatorRoles = 1703,   // 设定权限
  OwnPassword = 1705,     // 修改密码
  DataInit = 1901,        // 数据初始化
  Backup = 1903,          // 数据备份
  Restore = 1905,         // 数据恢复
  Help = 2101,            // 帮助主题
  About = 2105,           // 关于...
};
}  // namespace Permission
