import { mailKey, type UiAccount, type UiMail } from './model';

export const DEMO_ACCOUNTS: UiAccount[] = [
  { id: 'qq', name: 'QQ邮箱', address: 'demo@qq.com', color: '#1e6fff' },
  { id: '163', name: '163邮箱', address: 'demo@163.com', color: '#d9363e' },
];

const rows: [number, string, string, string, string, string, Partial<UiMail>][] = [
  [1, '产品团队', 'product@example.com', '年度产品更新公告', '亲爱的用户：我们将于12月25日推出全新版本…', '14:32', {
    unread: true,
    starred: true,
    body: ['亲爱的用户：', '感谢您一直以来的支持与信任。我们将于 12 月 25 日进行年度产品更新。', '产品团队'],
    attachments: [
      { name: '更新说明.docx', size: '2.3 MB' },
      { name: '功能对比表.xlsx', size: '1.1 MB' },
    ],
  }],
  [2, '安全中心', 'security@example.com', '登录提醒：新设备登录', '你的账号在新设备上登录，如非本人操作请及时修改密码', '13:20', { unread: true }],
  [3, '商城订单', 'shop@example.com', '双旦促销，精选好物低至5折', '限时三天，更多优惠等你来', '11:15', {
    attachments: [{ name: '优惠清单.pdf', size: '520 KB' }],
  }],
  [4, '李明', 'liming@example.com', '周末一起去看展吗？', '听说市美术馆新展不错，周六下午有空吗', '10:50', { unread: true }],
  [5, '知识社区', 'community@example.com', '如何提高工作效率？', '这篇文章值得一看', '09:37', {}],
];

export const DEMO_MAILS: UiMail[] = rows.map(([uid, fromName, fromAddress, subject, preview, time, extra]) => ({
  id: mailKey('qq', 'inbox', uid),
  uid,
  accountId: 'qq',
  folder: 'inbox',
  messageId: `demo-${uid}@example.com`,
  fromName,
  fromAddress,
  to: DEMO_ACCOUNTS[0].address,
  cc: '',
  subject,
  preview,
  body: [preview, '这是一封示例邮件，用于预览界面效果。', '此致，', fromName],
  date: '2026年12月21日',
  time,
  ts: 1_800_000_000_000 - uid * 3_600_000,
  unread: false,
  starred: false,
  attachments: [],
  ...extra,
}));
