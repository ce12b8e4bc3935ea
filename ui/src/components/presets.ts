export interface ProviderPreset {
  key: string;
  name: string;
  imap_host: string;
  imap_port: number;
  smtp_host: string;
  smtp_port: number;
  autoSaveSent: boolean;
  hint: string;
}

export const PROVIDER_PRESETS: ProviderPreset[] = [
  { key: 'qq', name: 'QQ邮箱', imap_host: 'imap.qq.com', imap_port: 993, smtp_host: 'smtp.qq.com', smtp_port: 465, autoSaveSent: true, hint: '网页版 QQ 邮箱 → 设置 → 账号 → 开启 IMAP/SMTP 服务，生成授权码' },
  { key: '163', name: '163邮箱', imap_host: 'imap.163.com', imap_port: 993, smtp_host: 'smtp.163.com', smtp_port: 465, autoSaveSent: true, hint: '网页版 163 邮箱 → 设置 → POP3/SMTP/IMAP，开启服务并获取授权码' },
  { key: '126', name: '126邮箱', imap_host: 'imap.126.com', imap_port: 993, smtp_host: 'smtp.126.com', smtp_port: 465, autoSaveSent: true, hint: '网页版 126 邮箱 → 设置 → POP3/SMTP/IMAP，开启服务并获取授权码' },
  { key: 'gmail', name: 'Gmail', imap_host: 'imap.gmail.com', imap_port: 993, smtp_host: 'smtp.gmail.com', smtp_port: 465, autoSaveSent: true, hint: '需开启两步验证，并生成“应用专用密码”' },
  { key: 'outlook', name: 'Outlook', imap_host: 'outlook.office365.com', imap_port: 993, smtp_host: 'smtp.office365.com', smtp_port: 587, autoSaveSent: true, hint: '需使用应用密码；仅支持 OAuth 的账号暂不能接入' },
  { key: 'custom', name: '其他 IMAP', imap_host: '', imap_port: 993, smtp_host: '', smtp_port: 465, autoSaveSent: false, hint: '手动填写服务器地址与端口' },
];
